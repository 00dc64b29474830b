#include "omek_ui/globals/record_list_model.hpp"

#include <QJSEngine>

namespace omek_ui {

RecordListModelBase::RecordListModelBase(QObject* parent) : QAbstractListModel(parent) {
    // The model belongs to its global; QML only ever borrows it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

}  // namespace omek_ui
