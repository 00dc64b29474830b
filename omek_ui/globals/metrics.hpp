#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "omek_ui/globals/property.hpp"

class QJSEngine;
class QQmlEngine;

// A length of the user interface: a design length in logical pixels times the scale,
// computed in 32-bit float (scale × constant) whenever it is read.
#define OMEK_SCALED_LENGTH(name, design_length)                 \
    Q_PROPERTY(float name READ name NOTIFY scale_changed)       \
                                                                \
public:                                                         \
    float name() const { return scale_ * float(design_length); } \
                                                                \
private:

namespace omek_ui {

// The design canvas size, the UI scale and every size of the user interface. The
// controller writes only `design_width`, `design_height` and `scale`; every other member
// is computed from them and follows a change at once (its change signal is that of the
// scale, or `canvas_width_changed` / `canvas_height_changed` for the canvas).
class Metrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Design canvas size before scaling, in logical pixels.
    OMEK_PROPERTY(float, design_width, 1024.0f)
    OMEK_PROPERTY(float, design_height, 800.0f)
    // UI scale; the controller keeps it between 0.4 and 4.0.
    OMEK_PROPERTY(float, scale, 1.0f)

    // design size × scale.
    Q_PROPERTY(float canvas_width READ canvas_width NOTIFY canvas_width_changed)
    Q_PROPERTY(float canvas_height READ canvas_height NOTIFY canvas_height_changed)

    // Hairline frames.
    OMEK_SCALED_LENGTH(border_width, 1)
    // Touch button, key cap, check-box row.
    OMEK_SCALED_LENGTH(control_height, 58)
    // Compact touch button, segment cell.
    OMEK_SCALED_LENGTH(control_height_compact, 44)
    // List rows.
    OMEK_SCALED_LENGTH(row_height, 56)
    // The window's header row.
    OMEK_SCALED_LENGTH(header_height, 40)
    // The "−" and "+" buttons of a number field.
    OMEK_SCALED_LENGTH(number_button_width, 64)
    // Corner radius of buttons and boxes.
    OMEK_SCALED_LENGTH(radius, 10)
    // Font sizes: the run page's big temperature; titles; captions; compact and status
    // texts; details.
    OMEK_SCALED_LENGTH(font_xxl, 34)
    OMEK_SCALED_LENGTH(font_l, 21)
    OMEK_SCALED_LENGTH(font_m, 18)
    OMEK_SCALED_LENGTH(font_s, 15)
    OMEK_SCALED_LENGTH(font_xs, 13)
    // Insets of the canvas, bars and dialogs; gaps between rows; small and smallest gaps.
    OMEK_SCALED_LENGTH(spacing_l, 22)
    OMEK_SCALED_LENGTH(spacing_m, 14)
    OMEK_SCALED_LENGTH(spacing_s, 8)
    OMEK_SCALED_LENGTH(spacing_xs, 4)

public:
    explicit Metrics(QObject* parent);
    static Metrics* create(QQmlEngine* engine, QJSEngine* js_engine);

    float canvas_width() const { return design_width_ * scale_; }
    float canvas_height() const { return design_height_ * scale_; }

Q_SIGNALS:
    void canvas_width_changed();
    void canvas_height_changed();
};

}  // namespace omek_ui
