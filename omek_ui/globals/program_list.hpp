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

// The stored programs, shown by the run-select page and the programs page. Every callback
// that names a program passes the row's `ProgramListItem.id` unchanged.
class ProgramList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // All stored programs, sorted by the lower-cased name.
    OMEK_LIST_PROPERTY(ProgramListItem, programs)

    // "Neues Programm".
    OMEK_CALLBACK0(create)
    // A row's "Bearbeiten".
    OMEK_CALLBACK1(open, const QString&, id)
    // A row's "Löschen".
    OMEK_CALLBACK1(remove, const QString&, id)
    // A row's "Start" on the run-select page.
    OMEK_CALLBACK1(start, const QString&, id)

public:
    explicit ProgramList(QObject* parent);
    // QML's singleton factory; an overload of the `create` callback, told apart by its
    // arguments.
    static ProgramList* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
