/*
 * Checks how Metrics turns a design size and a scale into lengths and a canvas size. The tests
 * write through its setters and read most results back by property name, so the Qt meta-object
 * that bindings rely on is tested along with the arithmetic. One table of design values drives the
 * loops. The later tests pin down which properties can be written and which change signal
 * announces each computed one.
 */
#include "omek_ui/globals/metrics.hpp"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace {

using omek_ui::Metrics;

// Every computed length with its design value (logical pixels at scale 1).
struct Length {
    const char* name;
    float design;
};

const std::vector<Length> kLengths = {
    {"border_width", 1},   {"control_height", 58}, {"control_height_compact", 44},
    {"row_height", 56},    {"header_height", 40},  {"number_button_width", 64},
    {"radius", 10},        {"font_xxl", 34},       {"font_l", 21},
    {"font_m", 18},        {"font_s", 15},         {"font_xs", 13},
    {"spacing_l", 22},     {"spacing_m", 14},      {"spacing_s", 8},
    {"spacing_xs", 4},
};

// Requires the property to hold exactly a float. value<float>() would also convert a double, which
// could hide a changed type from the exact comparisons. An unknown name gives an invalid QVariant,
// so it fails here and reads as 0.
float read(const Metrics& metrics, const char* name) {
    const QVariant value = metrics.property(name);
    EXPECT_EQ(value.metaType(), QMetaType::fromType<float>()) << name;
    return value.value<float>();
}

TEST(Metrics, DefaultsAtScaleOne) {
    Metrics metrics(nullptr);
    EXPECT_EQ(metrics.design_width(), 1024.0f);
    EXPECT_EQ(metrics.design_height(), 800.0f);
    EXPECT_EQ(metrics.scale(), 1.0f);
    EXPECT_EQ(metrics.canvas_width(), 1024.0f);
    EXPECT_EQ(metrics.canvas_height(), 800.0f);
    EXPECT_EQ(metrics.control_height(), 58.0f);
    EXPECT_EQ(metrics.row_height(), 56.0f);
    EXPECT_EQ(metrics.header_height(), 40.0f);
    EXPECT_EQ(metrics.spacing_l(), 22.0f);
    for (const Length& length : kLengths) {
        EXPECT_EQ(read(metrics, length.name), length.design) << length.name;
    }
}

// Each length is scale × constant in 32-bit float, exactly; the canvas is design size × scale.
TEST(Metrics, LengthsAreScaleTimesConstantInSinglePrecision) {
    // 1.35, 0.4 and 0.73 have no exact binary form, so their products are rounded. Equality then
    // needs the same 32-bit multiplication on both sides; a detour through double could differ in
    // the last bit.
    for (const float scale : {1.35f, 0.4f, 2.0f, 4.0f, 0.73f}) {
        Metrics metrics(nullptr);
        metrics.set_scale(scale);
        for (const Length& length : kLengths) {
            EXPECT_EQ(read(metrics, length.name), scale * length.design)
                << length.name << " at " << scale;
        }
        EXPECT_EQ(read(metrics, "canvas_width"), 1024.0f * scale);
        EXPECT_EQ(read(metrics, "canvas_height"), 800.0f * scale);
    }
}

TEST(Metrics, ScaleOfAFullHdWindow) {
    Metrics metrics(nullptr);
    metrics.set_scale(1.35f);
    // 1024 × 1.35 = 1382.4 and 800 × 1.35 = 1080. The tolerance is needed because 1.35f is only
    // close to 1.35.
    EXPECT_NEAR(metrics.canvas_width(), 1382.4, 1e-3);
    EXPECT_NEAR(metrics.canvas_height(), 1080.0, 1e-3);
    EXPECT_NEAR(metrics.control_height(), 78.3, 1e-4);
    EXPECT_NEAR(metrics.header_height(), 54.0, 1e-4);
}

TEST(Metrics, DesignSizeChangesOnlyTheCanvas) {
    Metrics metrics(nullptr);
    metrics.set_design_width(800.0f);
    metrics.set_design_height(480.0f);
    EXPECT_EQ(metrics.canvas_width(), 800.0f);
    EXPECT_EQ(metrics.canvas_height(), 480.0f);
    for (const Length& length : kLengths) {
        EXPECT_EQ(read(metrics, length.name), length.design) << length.name;
    }
}

TEST(Metrics, OnlyDesignSizeAndScaleAreWritable) {
    Metrics metrics(nullptr);
    const QMetaObject* meta = metrics.metaObject();
    std::vector<std::string> writable;
    // Starting at propertyOffset() skips the inherited objectName, which is writable and would
    // otherwise end up in the list.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        EXPECT_TRUE(property.hasNotifySignal()) << property.name();
        if (property.isWritable()) {
            writable.emplace_back(property.name());
        }
    }
    EXPECT_EQ(writable, (std::vector<std::string>{"design_width", "design_height", "scale"}));
    // The 16 table entries plus design width, design height, scale and the two canvas sizes make
    // 21. A property added to Metrics without a table entry fails here.
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(),
              static_cast<int>(kLengths.size()) + 5);
}

// Bindings to the computed members re-evaluate: each announces a change of what it
// derives from, and nothing else.
TEST(Metrics, ComputedMembersAnnounceTheirChanges) {
    Metrics metrics(nullptr);
    QSignalSpy scale(&metrics, &Metrics::scale_changed);
    QSignalSpy canvas_width(&metrics, &Metrics::canvas_width_changed);
    QSignalSpy canvas_height(&metrics, &Metrics::canvas_height_changed);

    metrics.set_scale(2.0f);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(canvas_width.count(), 1);
    EXPECT_EQ(canvas_height.count(), 1);

    // The width feeds the canvas width alone, so the other two counters must stand still.
    metrics.set_design_width(800.0f);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(canvas_width.count(), 2);
    EXPECT_EQ(canvas_height.count(), 1);

    metrics.set_design_height(480.0f);
    EXPECT_EQ(canvas_height.count(), 2);

    metrics.set_scale(2.0f);  // the same value again: no change
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(canvas_width.count(), 2);

    const QMetaObject* meta = metrics.metaObject();
    for (const Length& length : kLengths) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(length.name));
        // The lengths share the signal of the scale, since the scale is the one thing they change
        // with.
        EXPECT_EQ(property.notifySignal().name(), "scale_changed") << length.name;
    }
}

}  // namespace
