#pragma once
// Two-finger gestures over a document: the interface through which the multi-touch device
// manager reaches the edit area (`IEditArea`, implemented by `EditArea`), and the settings that
// switch pan, zoom and rotation and hold their thresholds (`MultiTouchUI`).
#include <memory>

#include "core/door.h"

namespace Vimbo::Tessary::Document {

class IEditArea {
public:
    virtual ~IEditArea() = default;
    virtual void RegisterAllDevicesForFingerRead() = 0;
    virtual void UnregisterAllDevicesForFingerRead() = 0;
    virtual void RegisterDeviceForFingerRead(int device, int fingers) = 0;
    virtual void UnregisterDeviceForFingerRead(int device) = 0;
    virtual bool IgnoreFingerData() = 0;
    virtual bool DoPan() = 0;
    virtual bool DoZoom() = 0;
    virtual bool DoRotate() = 0;
    virtual float GetPanThreshold() = 0;
    virtual float GetPanSensitivity() = 0;
    virtual float GetZoomThreshold() = 0;
    virtual float GetRotateThreshold() = 0;
    virtual void areaBounds(double& left, double& top, double& right, double& bottom) const = 0;
    virtual void areaGlobalToLocal(double& x, double& y) const = 0;
    virtual double areaGetViewRotAngle() const = 0;
    virtual double areaGetScaleFactor() const = 0;
    virtual void PanZoomRotate(double cx, double cy, double dx, double dy, double scale, double angle) = 0;
    virtual void ResetCenterOffset() = 0;
    virtual void OnDoubleFingerDoubleTap() = 0;
};

// Data-source names of the gesture settings.
inline constexpr char kTouchOffNearPenSource[] = "MFT-disable-touch-on-pen-proximity";
inline constexpr char kTouchPanSource[] = "MFT-enable-pan";
inline constexpr char kTouchZoomSource[] = "MFT-enable-zoom";
inline constexpr char kTouchRotateSource[] = "MFT-enable-rotate";
inline constexpr char kTouchPanThresholdSource[] = "MFT-pan-threshold";
inline constexpr char kTouchPanSensitivitySource[] = "MFT-pan-sensitivity";
inline constexpr char kTouchZoomThresholdSource[] = "MFT-zoom-threshold";
inline constexpr char kTouchRotateThresholdSource[] = "MFT-rotate-threshold";

namespace touch_defaults_default {
inline bool bool_value(const char*, bool fallback) {
    return fallback;
}
inline float float_value(const char*, float fallback) {
    return fallback;
}
} // namespace touch_defaults_default

// The application defaults the settings start from (default: every key missing).
struct TouchDefaults {
    bool (*bool_value)(const char* key, bool fallback) = touch_defaults_default::bool_value;
    float (*float_value)(const char* key, float fallback) = touch_defaults_default::float_value;
};
void SetTouchDefaults(const TouchDefaults& defaults);

class MultiTouchUI {
public:
    // Made on first use, its data sources read from the application defaults then.
    static MultiTouchUI& Instance();
    // Ends the instance and its data sources (the next use makes them again).
    static void Finalize();
    ~MultiTouchUI();

    bool penInProximity() const { return penNear; }
    void setPenInProximity(bool near) { penNear = near; }
    bool ignoreTouchNearPen() const;
    bool panEnabled() const;
    bool zoomEnabled() const;
    bool rotateEnabled() const;
    float panThreshold() const;
    float panSensitivity() const;
    float zoomThreshold() const;
    float rotateThreshold() const;

private:
    MultiTouchUI();
    struct Sources;
    std::unique_ptr<Sources> sources;
    bool penNear = false;
};

} // namespace Vimbo::Tessary::Document
