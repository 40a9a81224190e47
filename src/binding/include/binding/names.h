#pragma once
// Names shared with the user-interface framework's layouts: matched byte for byte and
// case-sensitive, so these texts are part of the contract with the layout files.
// Compile-time constants, usable by data sources constructed during static
// initialisation.

namespace Vimbo::Tessary::Framework::Messages {

inline constexpr char kApplication_FinishedLoading[] = "application-loaded";
inline constexpr char kMainFrame_Move[] = "main-frame-move";
inline constexpr char kMainFrame_Resize[] = "main-frame-resize";
inline constexpr char kMainFrame_ResizeComplete[] = "main-frame-resize-complete";
inline constexpr char kGroup_FinishedLoading[] = "group-loaded";
inline constexpr char kDrawer_Resize[] = "drawer-resize";
inline constexpr char kDrawer_Toggle[] = "drawer-toggle";
inline constexpr char kDrawer_Drag[] = "drawer-drag";
inline constexpr char kShowModalDialog[] = "show-modal";
inline constexpr char kCloseModalDialog[] = "close-modal";
inline constexpr char kMainFrame_ChangeScrollbars[] = "show-hide-scrollbars";
inline constexpr char kPointInside[] = "point-inside";
inline constexpr char kApplication_Refresh[] = "application-refresh";
inline constexpr char kPalette_Visibility_Change[] = "palette-visibility-change";

}  // namespace Vimbo::Tessary::Framework::Messages

namespace Vimbo::Tessary::DataBinding::EventResponderNames {

inline constexpr char kCurrentColorClickEvent[] = "current-color-click";
inline constexpr char kCurrentPaperColorClickEvent[] = "current-paper-color-click";
inline constexpr char kChangePaperColorClickEvent[] = "change-paper-color-click";
inline constexpr char kPaperTextureClickEvent[] = "paper-texture-click";
inline constexpr char kFillColorClickEvent[] = "fill-color-click";
inline constexpr char kFillGradientClickEvent[] = "fill-gradient-click";
inline constexpr char kBrushNozzleClickEvent[] = "brush-nozzle-click";
inline constexpr char kBrushPatternClickEvent[] = "brush-pattern-click";
inline constexpr char kBrushSelectorClickEvent[] = "brush-selector-click";
inline constexpr char kBrushSizeSelectorClickEvent[] = "brush-size-selector-click";
inline constexpr char kBrushOpacitySelectorClickEvent[] = "brush-opacity-selector-click";
inline constexpr char kMediaSettingsClickEvent[] = "media-settings-click";
inline constexpr char kVisibilityBadgeClickEvent[] = "visibility-badge-click";
inline constexpr char kNewSketchbookChangeLocationClickEvent[] = "onSketchbookSaveLocation";
inline constexpr char kSketchbookNavigatePageEvent[] = "onSketchbookNavigatePage";
inline constexpr char kSelectLayerEvent[] = "onSelectLayer";
inline constexpr char kAutopaintingPresetClickEvent[] = "autopainting-preset-click";

}  // namespace Vimbo::Tessary::DataBinding::EventResponderNames

namespace Vimbo::Tessary::DataBinding::DataSourceNames {

inline constexpr char kBrushTrackerDataSource[] = "brush-tracker-source";
inline constexpr char kBrushFavoritesDataSource[] = "brush-favorites-source";
inline constexpr char kTextFontDataSource[] = "text-font-source";
inline constexpr char kTabModeSource[] = "tab-mode-source";
inline constexpr char kPaletteModeVisibilitySource[] = "palette-mode-visible";
inline constexpr char kEraserModeSource[] = "eraser-mode-source";
inline constexpr char kRubberStampModeSource[] = "rubber-stamp-mode-source";
inline constexpr char kCurrentVariantPicture[] = "current-variant-picture";
inline constexpr char kCurrentVariantName[] = "current-variant-name";
inline constexpr char kPaperTexturePicture[] = "paper-texture-picture";
inline constexpr char kCurrentTexturePreview[] = "current-texture-preview";
inline constexpr char kCurrentBrushPreview[] = "current-brush-preview";
inline constexpr char kCurrentBrushSizePreview[] = "current-brush-size-preview";
inline constexpr char kCurrentBrushOpacityPreview[] = "current-brush-opacity-preview";
inline constexpr char kTextureImageSource[] = "texture-image-source";
inline constexpr char kBrushImageSource[] = "brush-image-source";
inline constexpr char kBrushSizeImageSource[] = "brush-size-image-source";
inline constexpr char kBrushOpacityImageSource[] = "brush-opacity-image-source";
inline constexpr char kBrushOpacityEnabled[] = "brush-opacity-enabled";
inline constexpr char kCurrentGrainBrush[] = "current-grain-brush";
inline constexpr char kCurrentNozzleBrush[] = "current-nozzle-brush";
inline constexpr char kCurrentPatternBrush[] = "current-pattern-brush";
inline constexpr char kCurrentBrush[] = "current-brush";
inline constexpr char kCurrentBrushNozzlePicture[] = "current-brush-nozzle-picture";
inline constexpr char kCurrentBrushPatternPicture[] = "current-brush-pattern-picture";
inline constexpr char kDockedPalettesWidth[] = "docked-palettes-width";
inline constexpr char kDockedPalettesHeight[] = "docked-palettes-height";
inline constexpr char kBackgroundWindowSource[] = "background-window-source";
inline constexpr char kDrawerOpenCloseButtonTooltip[] = "drawer-open-close-button-tooltip";
inline constexpr char kPalettesOpenCloseButtonTooltip[] = "palettes-open-close-button-tooltip";
inline constexpr char kEnableUndoSource[] = "enable-undo";
inline constexpr char kEnableRedoSource[] = "enable-redo";
inline constexpr char kDrawerOpenButtonVisible[] = "drawer-open-button-visible";
inline constexpr char kDrawerCloseButtonVisible[] = "drawer-close-button-visible";
inline constexpr char kDrawerActiveButtonVisible[] = "drawer-active-button-visible";
inline constexpr char kCurrentColor[] = "current-color";
inline constexpr char kCurrentColorRGB[] = "current-color-rgb";
inline constexpr char kCurrentPaperColor[] = "current-paper-color";
inline constexpr char kCurrentHSVMode[] = "hsv-color-mode";
inline constexpr char kAnyBrushToolActive[] = "any-brush-tool-active";
inline constexpr char kAnyBrushToolUsingGrainActive[] = "any-brush-tool-using-grain-active";
inline constexpr char kDropperToolActive[] = "dropper-tool-active";
inline constexpr char kClonerToolActive[] = "cloner-tool-active";
inline constexpr char kJPEGFileTypeSelected[] = "JPEG-file-type-selected";
inline constexpr char kEnableCutSource[] = "enable-cut";
inline constexpr char kEnableCopySource[] = "enable-copy";
inline constexpr char kEnablePasteSource[] = "enable-paste";
inline constexpr char kSketchbookPagesThumbnailSource[] = "sketchbook-thumbnails-image-source";
inline constexpr char kCurrentSketchbookPage[] = "current-sketchbook-page";
inline constexpr char kMoreThanOneSketchbookPage[] = "more-than-one-sketchbook-page";
inline constexpr char kLayersThumbnailSource[] = "layers-thumbnail-source";
inline constexpr char kCurrentLayer[] = "current-layer";
inline constexpr char kAutopaintingPresetImageSource[] = "autopainting-preset-image-source";
inline constexpr char kCurrentAutopaintingPreset[] = "current-autopainting-preset";
inline constexpr char kCurrentAutopaintingStyle[] = "current-autopainting-style";
inline constexpr char kAutopaintingEnabled[] = "autopainting-enabled";
inline constexpr char kAutopaintingPlaying[] = "autopainting-playing";
inline constexpr char kAutopaintingDone[] = "autopainting-done";
inline constexpr char kMixerNeedsUpdate[] = "mixer-needs-update";
inline constexpr char kCurrentMixerTool[] = "current-mixer-tool";
inline constexpr char kPaintingFocusCount[] = "painting-focus-count";
inline constexpr char kShowHidePanels[] = "show-hide-panels";
inline constexpr char kShowHidePanelsToggle[] = "show-hide-panels-toggle";
inline constexpr char kShowHidePanelsText[] = "show-hide-panels-text";
inline constexpr char kShowHidePanelsToolTip[] = "show-hide-panels-tooltip";
inline constexpr char kEnableLayersPreview[] = "enable-layer-preview";
inline constexpr char kLayerViewThumbSize[] = "layer-view-thumb-size";
inline constexpr char kViewLibrariesAsList[] = "library-list-view";
inline constexpr char kColorIndicatorPrimaryColorRGB[] = "primary-color-rgb";
inline constexpr char kColorIndicatorSecondaryColorRgb[] = "secondary-color-rgb";
inline constexpr char kColorIndicatorPrimaryColorTargeted[] = "primary-color-targeted";
inline constexpr char kColorIndicatorInGrayscaleMode[] = "grayscale-color-mode";
inline constexpr char kColorIndicatorInClonesourceMode[] = "clonesource-color-mode";
inline constexpr char kColorIndicatorIsNotInClonesourceMode[] = "clonesource-color-mode-disabled";
inline constexpr char kColorIndicatorInColorVariabilityMode[] = "color-variability-mode";
inline constexpr char kColorIndicatorSwitchColorsEvent[] = "OnAppSwitchPrimaryAndSecondaryColors";
inline constexpr char kColorPaletteSliderLabelRH[] = "color-palette-slider-label-R-H";
inline constexpr char kColorPaletteSliderLabelGS[] = "color-palette-slider-label-G-S";
inline constexpr char kColorPaletteSliderLabelBV[] = "color-palette-slider-label-B-V";
inline constexpr char kColorPaletteSliderTooltipRH[] = "color-palette-slider-tooltip-R-H";
inline constexpr char kColorPaletteSliderTooltipGS[] = "color-palette-slider-tooltip-G-S";
inline constexpr char kColorPaletteSliderTooltipBV[] = "color-palette-slider-tooltip-B-V";
inline constexpr char kLooksList[] = "look-list";
inline constexpr char kNozzleList[] = "nozzle-list";
inline constexpr char kSelectedPaintBucketColor[] = "selected-paint-bucket-color";
inline constexpr char kSelectedFillDialogColor[] = "selected-fill-dialog-color";
inline constexpr char kSelectedAdjustSelectedColorsDialogColor[] = "selected-adjust-selected-colors-dlg-color";
inline constexpr char kSelectedShapeStrokeColor[] = "selected-shape-stroke-color";
inline constexpr char kSelectedShapeFillColor[] = "selected-shape-fill-color";
inline constexpr char kSelectedTextFillColor[] = "selected-text-fill-color";
inline constexpr char kAlignBrushToPath[] = "align-brush-to-path";
inline constexpr char kAlignBrushToPathEnabled[] = "align-brush-to-path-enabled";
inline constexpr char kPerspectiveGuidedBrush[] = "perspective-guided-brush";
inline constexpr char kPerspectiveGuidedBrushEnabled[] = "perspective-guided-brush-enabled";
inline constexpr char kSelectedEsotMTGroutColour[] = "esoterica-mt-apply-grout-col";
inline constexpr char kSelectedEsotMTTileColour[] = "esoterica-mt-apply-tile-col";
inline constexpr char kSelectedEsotMTChangeColour[] = "esoterica-mt-change-colour-change-col";
inline constexpr char kAdjustDyeConcentColour[] = "selected-dye-conc-color";
inline constexpr char kEnableSaveSource[] = "enable-save";
inline constexpr char kEditGradientColorSelector[] = "edit-gradient-color-selector";
inline constexpr char kPopArtFillDabColour[] = "esot-pop-art-fill-dab-colour-col";
inline constexpr char kPopArtFillBackgroundColour[] = "esot-pop-art-fill-background-col";
inline constexpr char kWoodCutChangeColour[] = "Woodcut-SelectedColor";
inline constexpr char kShapeAttributesStrokeColour[] = "shape-stroke-color";
inline constexpr char kShapeAttributesFillColour[] = "shape-fill-color";

}  // namespace Vimbo::Tessary::DataBinding::DataSourceNames

// kEventResponderTag ("event-responder:") is declared with the events, binding/event.h.
