#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// A constant colour of the palette: 0xRRGGBB and an alpha of 0 to 255.
#define OMEK_COLOR(name, rgb, alpha)                                              \
    Q_PROPERTY(QColor name READ name CONSTANT)                                    \
                                                                                  \
public:                                                                           \
    QColor name() const { return QColor::fromRgba((QRgb(alpha) << 24) | QRgb(rgb)); } \
                                                                                  \
private:

namespace omek_ui {

// The dark colour palette. Every member is constant for the life of the program; the
// components may use the values directly (the window background #0b0f12 is not a member).
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Planned curve, focus frame, primary button, banners of a usable service.
    OMEK_COLOR(accent, 0x64b5f6, 0xff)
    // Text on primary buttons, the check mark.
    OMEK_COLOR(background, 0x0d1418, 0xff)
    // The design canvas, graph plot area, key caps, input fields, the segmented control's
    // frame, the unchecked box.
    OMEK_COLOR(background_alt, 0x151a1f, 0xff)
    // Graph bands of cool, heat, hold and start or end steps.
    OMEK_COLOR(band_cool, 0x42a5f5, 0x33)
    OMEK_COLOR(band_heat, 0xe65100, 0x33)
    OMEK_COLOR(band_hold, 0xf0c674, 0x33)
    OMEK_COLOR(band_marker, 0x6b737c, 0x22)
    // Frames.
    OMEK_COLOR(border, 0x313c46, 0xff)
    // Danger buttons (frame and text).
    OMEK_COLOR(danger, 0xe0605a, 0xff)
    // The graph's grid lines.
    OMEK_COLOR(highlight, 0xffffff, 0x18)
    // Measured temperature curve; the status bar's running-program mark.
    OMEK_COLOR(measured, 0xff8a65, 0xff)
    // Colours of cool, heat, hold and start or end steps.
    OMEK_COLOR(step_cool, 0x42a5f5, 0xff)
    OMEK_COLOR(step_heat, 0xe65100, 0xff)
    OMEK_COLOR(step_hold, 0xf0c674, 0xff)
    OMEK_COLOR(step_marker, 0x6b737c, 0xff)
    // Success, connected network.
    OMEK_COLOR(success, 0x7cc47f, 0xff)
    // Surfaces, disabled buttons.
    OMEK_COLOR(surface, 0x1e252c, 0xff)
    // Buttons, banner background.
    OMEK_COLOR(surface_raised, 0x242b33, 0xff)
    // Pressed button, selected row or segment.
    OMEK_COLOR(surface_selected, 0x2f4a5e, 0xff)
    // Text, the page title.
    OMEK_COLOR(text, 0xf2f5f8, 0xff)
    // Text of disabled buttons.
    OMEK_COLOR(text_disabled, 0x6b757e, 0xff)
    // Secondary text, status texts.
    OMEK_COLOR(text_muted, 0xa3aeb7, 0xff)
    // Warnings; the default tint of a banner.
    OMEK_COLOR(warning, 0xf0c674, 0xff)

public:
    explicit Theme(QObject* parent);
    static Theme* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
