#pragma once
// The legacy palette control: a numbered, typed object with a bounds rectangle. Its value
// operations do nothing; the controls built on it override what they show. Hidden objects are
// parked 10,000 pixels to the right of their place.
#include <string>
#include <vector>

#include "binding/classic_controls.h"
#include "core/rect.h"

struct popup_record;

namespace Vimbo::Tessary::UI {

// Type codes the dispatchers look for.
enum PaletteObjectType : short {
    kProxyObjectType = 0,
    kMasked24PictureType = 1,
    kRadioButtonType = 2,
    kSliderType = 8,
    kPopupMenuType = 9,
    kQDrawRectType = 20,
    kCheckBoxType = 23,
};

class palette_obj : public IPaletteObject {
public:
    palette_obj() = default;
    explicit palette_obj(short type) : type(type) {}

    short GetType() const override { return type; }
    // Redraws the object's bounds.
    void Update(bool redraw) override { Update(redraw, rect); }
    virtual void Update(bool, const Rect&) {}
    void Enable(bool, bool) override {}
    virtual void ShowHide(bool) {}
    bool HasFixed() override { return false; }
    bool HasShort() override { return false; }
    bool HasBool() override { return false; }
    bool HasString() override { return false; }
    int GetFixed() override { return 0; }
    short GetShort() override { return 0; }
    bool GetBool() override { return false; }
    void GetString(TKVStringUTF8&) override {}
    void SetBool(bool, bool) override {}
    void SetShort(short, bool) override {}
    void SetFixed(int, bool) override {}
    void SetPixel(unsigned int, bool) override {}
    void SetString(const TKVStringUTF8&, bool) override {}

    // Moves the object's rectangle, then its children's.
    void translate(short dh, short dv);

    short number = 0;
    short type = kProxyObjectType;
    Rect rect{};
    std::vector<palette_obj*> children;
    // The slider's tool tip, as set for its whole category.
    std::string tool_tip;
    // The menu record of a pop-up menu object.
    popup_record* popup = nullptr;
};

}  // namespace Vimbo::Tessary::UI
