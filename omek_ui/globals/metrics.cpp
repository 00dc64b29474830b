/*
 * Relays changes of the design size and the scale to the canvas signals, because the canvas size
 * is computed on each read and has no setter to announce it.
 */
#include "omek_ui/globals/metrics.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

Metrics::Metrics(QObject* parent) : QObject(parent) {
    // The canvas follows both the design size and the scale.
    connect(this, &Metrics::design_width_changed, this, &Metrics::canvas_width_changed);
    connect(this, &Metrics::design_height_changed, this, &Metrics::canvas_height_changed);
    // At scale 0.5, 1024 × 800 reads as 512 × 400.
    connect(this, &Metrics::scale_changed, this, &Metrics::canvas_width_changed);
    connect(this, &Metrics::scale_changed, this, &Metrics::canvas_height_changed);
}

Metrics* Metrics::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::metrics);
}

}  // namespace omek_ui
