#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/list_items.hpp"
#include "omek_ui/globals/property.hpp"
#include "omek_ui/globals/record_list_model.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The protocol list and the protocol detail page.
class ProtocolView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Whole text of the most recently opened protocol.
    OMEK_PROPERTY(QString, detail_text, {})
    // All stored protocol runs, newest first.
    OMEK_LIST_PROPERTY(ProtocolListItem, protocols)

    // A touch on a protocol row, with its `ProtocolListItem.id`.
    OMEK_CALLBACK1(open, const QString&, id)

public:
    explicit ProtocolView(QObject* parent);
    static ProtocolView* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
