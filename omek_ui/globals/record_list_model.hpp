#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

namespace omek_ui {

// One named field of a list record: the role name that QML delegates read and the member.
template <typename Record, typename Value>
struct RecordField {
    const char* name;
    Value Record::*member;
};

// Specialised for every list record with `static constexpr std::tuple fields{...}`: the
// record's fields in their storage order.
template <typename Record>
struct RecordFields;

// What QML sees of every list model: the rows as a list model whose roles are the record's
// field names, and the row count.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    explicit RecordListModelBase(QObject* parent = nullptr);

    int count() const { return rowCount(QModelIndex()); }

Q_SIGNALS:
    void count_changed();
};

// A list of records that is only ever replaced as a whole. A replacement with equal rows
// changes nothing (no delegate is rebuilt); one with the same number of rows updates every
// row at once; any other replaces the model's contents (a reset). Views therefore never see
// rows of two replacements mixed.
template <typename Record>
class RecordListModel final : public RecordListModelBase {
public:
    const std::vector<Record>& rows() const { return rows_; }

    void replace(std::vector<Record> rows) {
        if (rows == rows_) {
            return;
        }
        if (rows.size() == rows_.size()) {
            rows_ = std::move(rows);
            Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
            return;
        }
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        Q_EMIT count_changed();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() < 0 ||
            static_cast<std::size_t>(index.row()) >= rows_.size()) {
            return {};
        }
        return field_value(rows_[static_cast<std::size_t>(index.row())], role - Qt::UserRole,
                           std::make_index_sequence<field_count>());
    }

    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        std::apply(
            [&names](const auto&... field) {
                int role = Qt::UserRole;
                ((names.insert(role++, QByteArray(field.name))), ...);
            },
            RecordFields<Record>::fields);
        return names;
    }

private:
    static constexpr std::size_t field_count =
        std::tuple_size_v<std::remove_const_t<decltype(RecordFields<Record>::fields)>>;

    template <std::size_t... I>
    static QVariant field_value(const Record& row, int field, std::index_sequence<I...>) {
        QVariant value;
        ((static_cast<int>(I) == field
              ? (value = QVariant::fromValue(row.*(std::get<I>(RecordFields<Record>::fields).member)),
                 0)
              : 0),
         ...);
        return value;
    }

    std::vector<Record> rows_;
};

}  // namespace omek_ui
