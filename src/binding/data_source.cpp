// Listener bookkeeping shared by every typed data source, and the doors from the
// class templates into the registry and the persisted-value store.
#include "binding/data_source.h"

#include "binding/data_source_registry.h"
#include "binding/data_source_serializer.h"

namespace Vimbo::Tessary::DataBinding {

namespace Detail {

ListenerLists::~ListenerLists() {
    for (PassFrame* f = passes; f; f = f->outer) f->destroyed = true;
}

void ListenerLists::removeAll(IDataListener* l) {
    change.erase(std::remove(change.begin(), change.end(), l), change.end());
    hasChanged.erase(std::remove(hasChanged.begin(), hasChanged.end(), l), hasChanged.end());
}

void ListenerLists::detachAll() {
    // Swap out first: a listener's setDataSource must not find itself still listed.
    std::vector<IDataListener*> a, b;
    a.swap(change);
    b.swap(hasChanged);
    for (IDataListener* l : a) l->setDataSource(nullptr);
    for (IDataListener* l : b) l->setDataSource(nullptr);
}

namespace {
bool contains(const std::vector<IDataListener*>& list, const IDataListener* l) {
    return std::find(list.begin(), list.end(), l) != list.end();
}
}  // namespace

void ListenerLists::notify(const IDataSource* self, const IDataListener* originator) const {
    PassFrame frame;
    frame.outer = passes;
    passes = &frame;
    struct Restore {
        const ListenerLists* lists;
        PassFrame* frame;
        ~Restore() {
            if (!frame->destroyed) lists->passes = frame->outer;
        }
    } restore{this, &frame};

    // Both lists are walked over a copy; an entry another callback unregistered in
    // this pass is skipped, and one registered during it waits for the next change.
    const std::vector<IDataListener*> changeCopy = change;
    for (IDataListener* l : changeCopy) {
        if (l == originator || !contains(change, l)) continue;
        l->onSourceChanged(self);
        if (frame.destroyed) return;
    }
    const std::vector<IDataListener*> hasChangedCopy = hasChanged;
    for (IDataListener* l : hasChangedCopy) {
        if (l == originator || !contains(hasChanged, l)) continue;
        l->onSourceChanged(self);
        if (frame.destroyed) return;
    }
}

void registerSource(INamedDataSource* source) { DataSourceRegistry::instance()->add(source); }

void unregisterSource(INamedDataSource* source) { DataSourceRegistry::instance()->remove(source); }

bool readPersistedText(const ByteString& name, WideString& text) {
    return DataSourceSerializer::Instance(WideString())->ReadText(name, text);
}

void writePersistedText(const ByteString& name, const WideString& text) {
    if (!DataSourceSerializer::Validate()) return;
    DataSourceSerializer::Instance(WideString())->WriteText(name, text);
}

}  // namespace Detail
}  // namespace Vimbo::Tessary::DataBinding
