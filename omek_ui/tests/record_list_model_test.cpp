/*
 * Checks a typed list model through the generic Qt model interface: a whole list of records goes
 * in by replace(), and the fields come out again by role name. Signal spies tell a reset, a
 * changed range and a changed row count apart, which shows how much of a view would be rebuilt by
 * a replacement.
 */
#include "omek_ui/globals/record_list_model.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "omek_ui/globals/list_items.hpp"

namespace {

using omek_ui::GraphBand;
using omek_ui::RecordListModel;
using omek_ui::StepListItem;

// Searches the role table backwards, from name to number. The explicit -1 matters: without it
// QHash::key() would return 0 for an unknown name, and 0 is Qt::DisplayRole.
QVariant role(const QAbstractListModel& model, int row, const char* name) {
    const QHash<int, QByteArray> roles = model.roleNames();
    return model.data(model.index(row), roles.key(QByteArray(name), -1));
}

// QML delegates read the fields by their names.
TEST(RecordListModel, RolesAreTheFieldNames) {
    RecordListModel<StepListItem> steps;
    const QList<QByteArray> names = steps.roleNames().values();
    // Compared as sets, because a QHash gives its values in no fixed order.
    EXPECT_EQ(QSet<QByteArray>(names.begin(), names.end()),
              (QSet<QByteArray>{"details", "kind", "title", "index", "editable", "notify"}));

    // The braces follow the field order of StepListItem: details, kind, title, index, editable,
    // notify. The index counts from 0 and the title from 1, so "2. Heizen" carries index 1.
    steps.replace({{QStringLiteral("200 °C"), QStringLiteral("heat"), QStringLiteral("2. Heizen"),
                    1, true, false},
                   {QString(), QStringLiteral("end"), QStringLiteral("3. Ende"), 2, false, true}});
    EXPECT_EQ(role(steps, 0, "details"), QVariant(QStringLiteral("200 °C")));
    EXPECT_EQ(role(steps, 0, "kind"), QVariant(QStringLiteral("heat")));
    EXPECT_EQ(role(steps, 1, "title"), QVariant(QStringLiteral("3. Ende")));
    EXPECT_EQ(role(steps, 1, "index"), QVariant(2));
    EXPECT_EQ(role(steps, 0, "editable"), QVariant(true));
    EXPECT_EQ(role(steps, 1, "notify"), QVariant(true));
    // Two rows were stored, so row 2 is just past the end.
    EXPECT_FALSE(role(steps, 2, "kind").isValid());
    EXPECT_FALSE(steps.data(steps.index(0), Qt::DisplayRole).isValid());
}

TEST(RecordListModel, FloatFieldsKeepTheirValue) {
    RecordListModel<GraphBand> bands;
    // 0.25 and 0.125 are exact in binary, so the comparisons below need no tolerance.
    bands.replace({{QStringLiteral("hold"), 0.25f, 0.125f}});
    EXPECT_EQ(role(bands, 0, "width").value<float>(), 0.25f);
    EXPECT_EQ(role(bands, 0, "x").value<float>(), 0.125f);
}

// Replacing by equal rows rebuilds nothing; the same number of rows updates them all at
// once; another number of rows resets the model.
TEST(RecordListModel, ReplacementSignals) {
    RecordListModel<GraphBand> bands;
    QSignalSpy reset(&bands, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&bands, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&bands, &omek_ui::RecordListModelBase::count_changed);

    const std::vector<GraphBand> two = {{QStringLiteral("heat"), 0.5f, 0.0f},
                                        {QStringLiteral("hold"), 0.5f, 0.5f}};
    bands.replace(two);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(bands.count(), 2);

    bands.replace(two);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(changed.count(), 0);

    // Only the first row differs, yet the single dataChanged spans rows 0 to 1.
    bands.replace({{QStringLiteral("cool"), 0.5f, 0.0f}, {QStringLiteral("hold"), 0.5f, 0.5f}});
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(role(bands, 0, "kind"), QVariant(QStringLiteral("cool")));

    bands.replace({});
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(count.count(), 2);
    EXPECT_EQ(bands.rowCount(QModelIndex()), 0);
}

// A list is flat: rowCount() must give 0 for a valid parent, even though the model itself has one
// row here.
TEST(RecordListModel, HasNoChildRows) {
    RecordListModel<GraphBand> bands;
    bands.replace({{QStringLiteral("heat"), 1.0f, 0.0f}});
    EXPECT_EQ(bands.rowCount(bands.index(0)), 0);
}

}  // namespace
