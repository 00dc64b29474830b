#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "omek_ui/globals/list_items.hpp"
#include "omek_ui/globals/property.hpp"
#include "omek_ui/globals/record_list_model.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The temperature graph of the run page and of the editor's profile preview. Path texts
// are path commands in a view box of 1000 × 400 units with y growing downwards. No
// callbacks.
class GraphData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Step bands of the steps that take time.
    OMEK_LIST_PROPERTY(GraphBand, bands)
    // Progress of the shown run as a fraction 0 to 1 of the time axis; negative: no cursor.
    OMEK_PROPERTY(float, cursor, -1.0f)
    OMEK_PROPERTY(QString, measured_path, {})
    OMEK_PROPERTY(QString, planned_path, {})
    // Temperature axis ticks, positions from the top.
    OMEK_LIST_PROPERTY(GraphTick, temp_ticks)
    // Caption of the time axis.
    OMEK_PROPERTY(QString, time_label, QStringLiteral("Zeit"))
    // Time axis ticks, positions from the left.
    OMEK_LIST_PROPERTY(GraphTick, time_ticks)

public:
    explicit GraphData(QObject* parent);
    static GraphData* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
