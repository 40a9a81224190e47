#pragma once
// Equality by which a data source decides whether a new value is a change. Ordered
// equality makes a NaN never equal, so setting NaN always notifies. Record types
// without == specialise this.
namespace Vimbo::Tessary::DataBinding {

template <class T>
struct DataSourceEqual {
    static bool equal(const T& a, const T& b) { return a == b; }
};

}  // namespace Vimbo::Tessary::DataBinding
