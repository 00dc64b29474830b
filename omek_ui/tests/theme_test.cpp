/*
 * Checks the theme through Qt's property system, by name, against a table of expected colours.
 * Going from table to theme catches a missing or altered colour; comparing the table's size with
 * the property count catches an extra one. Each test builds its own Theme, so only the constant
 * table is shared.
 */
#include "omek_ui/globals/theme.hpp"

#include <gtest/gtest.h>

#include <QMetaProperty>

#include <vector>

namespace {

using omek_ui::Theme;

struct Colour {
    const char* name;
    // Only the low 24 bits, 0xRRGGBB, are filled; opacity is kept in alpha.
    QRgb rgb;
    int alpha;
};

// band_heat and step_heat share 0xe65100 and differ only in alpha: 0x33 is 51 of 255, about 20%
// opaque.
const std::vector<Colour> kPalette = {
    {"accent", 0x64b5f6, 0xff},         {"background", 0x0d1418, 0xff},
    {"background_alt", 0x151a1f, 0xff}, {"band_cool", 0x42a5f5, 0x33},
    {"band_heat", 0xe65100, 0x33},      {"band_hold", 0xf0c674, 0x33},
    {"band_marker", 0x6b737c, 0x22},    {"border", 0x313c46, 0xff},
    {"danger", 0xe0605a, 0xff},         {"highlight", 0xffffff, 0x18},
    {"measured", 0xff8a65, 0xff},       {"step_cool", 0x42a5f5, 0xff},
    {"step_heat", 0xe65100, 0xff},      {"step_hold", 0xf0c674, 0xff},
    {"step_marker", 0x6b737c, 0xff},    {"success", 0x7cc47f, 0xff},
    {"surface", 0x1e252c, 0xff},        {"surface_raised", 0x242b33, 0xff},
    {"surface_selected", 0x2f4a5e, 0xff}, {"text", 0xf2f5f8, 0xff},
    {"text_disabled", 0x6b757e, 0xff},  {"text_muted", 0xa3aeb7, 0xff},
    {"warning", 0xf0c674, 0xff},
};

TEST(Theme, EveryColourOfThePalette) {
    Theme theme(nullptr);
    for (const Colour& colour : kPalette) {
        const QVariant value = theme.property(colour.name);
        // An unknown name gives an invalid QVariant, so stop here rather than compare a default
        // colour.
        ASSERT_EQ(value.metaType(), QMetaType::fromType<QColor>()) << colour.name;
        const QColor read = value.value<QColor>();
        // rgb() reports an opaque top byte whatever the alpha, so 0xff64b5f6 is masked to
        // 0x64b5f6.
        EXPECT_EQ(read.rgb() & 0xffffff, colour.rgb) << colour.name;
        EXPECT_EQ(read.alpha(), colour.alpha) << colour.name;
    }
}

// The palette never changes: every member is a constant that nothing can write, and there
// is no member beyond the palette.
TEST(Theme, MembersAreConstant) {
    Theme theme(nullptr);
    const QMetaObject* meta = theme.metaObject();
    // Starting at propertyOffset() leaves out inherited properties such as objectName, which is
    // writable.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), static_cast<int>(kPalette.size()));
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        EXPECT_TRUE(property.isConstant()) << property.name();
        EXPECT_FALSE(property.isWritable()) << property.name();
        EXPECT_FALSE(property.write(&theme, QColor(Qt::red))) << property.name();
    }
    EXPECT_EQ(theme.accent(), QColor(0x64, 0xb5, 0xf6));
}

// Two members share a value; the window background is not a member.
TEST(Theme, HoldStepAndWarningShareTheirValue) {
    Theme theme(nullptr);
    // Equality includes alpha, so band_hold, with the same RGB at 0x33, would not match.
    EXPECT_EQ(theme.step_hold(), theme.warning());
    const QMetaObject* meta = theme.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        EXPECT_NE(meta->property(i).read(&theme).value<QColor>(), QColor(0x0b, 0x0f, 0x12));
    }
}

}  // namespace
