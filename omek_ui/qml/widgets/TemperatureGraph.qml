import QtQuick
import QtQuick.Shapes
import Omek

// A display-only card that plots `GraphData`: the planned curve over time and, with
// `show_actual`, the measured curve and a cursor at the present moment, over coloured step
// bands and grid lines, with tick labels on both axes, a legend, the unit and a caption
// under the time axis. It writes nothing and takes no touch.
//
// The curves are path texts in a view box of 1000 × 400 units, stretched onto the plot area
// in x and y separately; strokes, grid lines and the cursor keep their own widths. The
// plot area cuts off what its children draw beyond its rounded outline: a rectangular clip,
// and above the children a frame in the card's colour that masks the four corners.
//
// `GraphData` is rewritten every 100 ms during a run. Unchanged values emit nothing and
// unchanged lists keep their delegates, so a tick redraws only what changed; the Repeaters
// are bound to the list models themselves for that reason.
Rectangle {
    id: card

    property string title: ""
    property bool show_actual: false

    // Natural heights of the header row (its tallest text) and of the time-axis caption.
    readonly property real header_height: Math.max(title_text.implicitHeight,
                                                   planned_legend.implicitHeight,
                                                   measured_legend_slot.item
                                                       ? measured_legend_slot.item.implicitHeight : 0)
    readonly property real caption_height: time_label.implicitHeight
    // The two fixed strips under and beside the plot area: the tick labels' height.
    readonly property real strip_size: 2 * Metrics.font_xs
    readonly property real label_column_width: 46 * Metrics.scale

    // The card's height when the plot area is 0 high: paddings, row gaps, the two texts
    // and the strips. The plot area itself has no minimum.
    readonly property real minimum_height: 2 * Metrics.spacing_s + 2 * Metrics.spacing_xs
                                           + header_height + caption_height + strip_size

    // Plot row height R, and the plot area W × H that the layers are placed in.
    readonly property real plot_row_height: Math.max(strip_size, height - minimum_height + strip_size)
    readonly property real plot_width: Math.max(0, width - 2 * Metrics.spacing_s
                                                    - label_column_width - Metrics.spacing_xs)
    readonly property real plot_height: plot_row_height - strip_size

    implicitWidth: Math.max(header_row.preferred_width,
                            label_column_width + Metrics.spacing_xs,
                            Math.ceil(time_label.implicitWidth)) + 2 * Metrics.spacing_s
    implicitHeight: minimum_height
    // Only a card lower than its minimum (a page short of height) has content past its
    // bottom edge; that is cut off.
    clip: height < minimum_height

    color: Theme.surface
    radius: Metrics.radius

    // Whether a tick label's text from `start` to `end` along its axis stays clear of the
    // last label drawn up to `previous` (a label delegate or null).
    function clear_of(previous, start, end) {
        return previous === null || !previous.any_drawn
            || previous.drawn_start >= end || previous.drawn_end <= start
    }

    Item {
        id: header_row
        objectName: "headerRow"

        readonly property var cells: {
            const list = [
                { minimum: title_width, preferred: title_width },
                { minimum: 0, preferred: 0, stretch: 1 },
                { minimum: planned_width, preferred: planned_width }
            ]
            if (measured_legend_slot.active)
                list.push({ minimum: measured_width, preferred: measured_width })
            return list
        }
        readonly property var placements: BoxLayout.solve(cells, width, 0, Metrics.spacing_m)
        // Read from the placements alone, so that the legend never sees the list of a moment
        // before it came or went.
        readonly property var measured_placement: placements.length > 3
                                                  ? placements[3] : { position: 0, size: 0 }
        readonly property real preferred_width: BoxLayout.preferred_length(cells, 0, Metrics.spacing_m)
        readonly property real title_width: Math.ceil(title_text.implicitWidth)
        readonly property real planned_width: Math.ceil(planned_legend.implicitWidth)
        readonly property real measured_width: measured_legend_slot.item
                                               ? Math.ceil(measured_legend_slot.item.implicitWidth) : 0

        x: Metrics.spacing_s
        y: Metrics.spacing_s
        width: card.width - 2 * Metrics.spacing_s
        height: card.header_height

        PlainText {
            id: title_text
            objectName: "title"
            x: header_row.placements[0].position
            width: header_row.placements[0].size
            height: header_row.height
            text: card.title
            color: Theme.text_muted
            font.pixelSize: Math.round(Metrics.font_xs)
            font.weight: 700
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
        }

        Item {
            objectName: "headerSpacer"
            x: header_row.placements[1].position
            width: header_row.placements[1].size
            height: header_row.height
        }

        PlainText {
            id: planned_legend
            objectName: "plannedLegend"
            x: header_row.placements[2].position
            width: header_row.placements[2].size
            height: header_row.height
            text: "Soll"
            color: Theme.accent
            font.pixelSize: Math.round(Metrics.font_xs)
            font.weight: 700
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
        }

        Loader {
            id: measured_legend_slot
            objectName: "measuredLegendSlot"
            active: card.show_actual
            visible: active
            x: header_row.measured_placement.position
            y: 0
            width: header_row.measured_placement.size
            height: header_row.height
            sourceComponent: Component {
                PlainText {
                    objectName: "measuredLegend"
                    text: "Ist"
                    color: Theme.measured
                    font.pixelSize: Math.round(Metrics.font_xs)
                    font.weight: 700
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                }
            }
        }
    }

    Item {
        id: plot_row
        objectName: "plotRow"
        x: Metrics.spacing_s
        y: Metrics.spacing_s + card.header_height + Metrics.spacing_xs
        width: card.width - 2 * Metrics.spacing_s
        height: card.plot_row_height

        Item {
            id: label_column
            objectName: "labelColumn"
            x: 0
            y: 0
            width: card.label_column_width
            height: plot_row.height

            // Not clipped: the labels at the ends of the axis reach past the strip.
            Item {
                id: temperature_label_strip
                objectName: "temperatureLabelStrip"
                x: 0
                y: 0
                width: label_column.width
                height: card.plot_height

                Repeater {
                    id: temperature_labels
                    // Counts the delegates made and removed, so that each one finds the
                    // one before it again.
                    property int revision: 0
                    onItemAdded: ++revision
                    onItemRemoved: ++revision

                    model: GraphData.temp_ticks
                    delegate: PlainText {
                        // A label is drawn only where its text stays clear of the label
                        // drawn before it, so that a low plot drops labels rather than
                        // piling them up, and only beside a plot that has a height, at a
                        // line within it; the grid lines stay.
                        readonly property Item previous: temperature_labels.revision >= 0
                                                         && index > 0
                                                         ? temperature_labels.itemAt(index - 1)
                                                         : null
                        readonly property real text_start: y + (height - implicitHeight) / 2
                        readonly property real text_end: text_start + implicitHeight
                        readonly property real line_y: y + height / 2
                        readonly property bool inside: card.plot_height > 0 && line_y >= 0
                                                       && line_y <= card.plot_height
                        readonly property bool drawn: inside && card.clear_of(previous,
                                                                              text_start, text_end)
                        readonly property bool any_drawn: drawn || (previous !== null
                                                                    && previous.any_drawn)
                        readonly property real drawn_start: drawn ? text_start
                                                                  : previous ? previous.drawn_start : 0
                        readonly property real drawn_end: drawn ? text_end
                                                                : previous ? previous.drawn_end : 0

                        objectName: "temperatureLabel"
                        visible: drawn
                        x: 0
                        y: model.pos * temperature_label_strip.height - Metrics.font_xs
                        width: card.label_column_width
                        height: card.strip_size
                        text: model.label
                        color: Theme.text_muted
                        font.pixelSize: Math.round(Metrics.font_xs)
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.NoWrap
                    }
                }
            }

            Item {
                objectName: "unitStrip"
                x: 0
                y: card.plot_height
                width: label_column.width
                height: card.strip_size

                PlainText {
                    objectName: "unit"
                    anchors.fill: parent
                    text: "°C"
                    color: Theme.text_muted
                    font.pixelSize: Math.round(Metrics.font_xs)
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                }
            }
        }

        Item {
            id: plot_column
            objectName: "plotColumn"
            x: card.label_column_width + Metrics.spacing_xs
            y: 0
            width: card.plot_width
            height: plot_row.height

            Rectangle {
                id: plot_area
                objectName: "plotArea"
                x: 0
                y: 0
                width: card.plot_width
                height: card.plot_height
                color: Theme.background_alt
                radius: Metrics.radius / 2
                clip: true
                // The hardware renderers of this Qt smooth the curves only by multisampling.
                // One multisampled layer for the whole plot holds less memory than one per
                // curve, and far less than a multisampled window, whose buffer every page
                // would carry; the software renderer paints the curves smooth itself.
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4

                Repeater {
                    model: GraphData.bands
                    delegate: Rectangle {
                        // The delegate's own x and width are not the row's: read the row's
                        // through `model`.
                        readonly property real span: model.width * plot_area.width
                        objectName: "band"
                        x: model.x * plot_area.width
                        y: 0
                        // At least one pixel, also when the product is not a number.
                        width: span >= 1 ? span : 1
                        height: plot_area.height
                        color: model.kind === "heat" ? Theme.band_heat
                             : model.kind === "hold" ? Theme.band_hold
                             : model.kind === "cool" ? Theme.band_cool
                             : Theme.band_marker
                    }
                }

                Repeater {
                    model: GraphData.temp_ticks
                    delegate: Rectangle {
                        objectName: "horizontalGridLine"
                        x: 0
                        y: model.pos * plot_area.height
                        width: plot_area.width
                        height: 1
                        color: Theme.highlight
                    }
                }

                Repeater {
                    model: GraphData.time_ticks
                    delegate: Rectangle {
                        objectName: "verticalGridLine"
                        x: model.pos * plot_area.width
                        y: 0
                        width: 1
                        height: plot_area.height
                        color: Theme.highlight
                    }
                }

                GraphCurve {
                    objectName: "plannedCurve"
                    x: 0
                    y: 0
                    width: plot_area.width
                    height: plot_area.height
                    path: GraphData.planned_path
                    color: Theme.accent
                }

                Loader {
                    objectName: "measuredCurveSlot"
                    active: card.show_actual
                    visible: active
                    x: 0
                    y: 0
                    width: plot_area.width
                    height: plot_area.height
                    sourceComponent: Component {
                        GraphCurve {
                            objectName: "measuredCurve"
                            path: GraphData.measured_path
                            color: Theme.measured
                        }
                    }
                }

                // A NaN cursor compares false: no line.
                Loader {
                    objectName: "cursorSlot"
                    active: card.show_actual && GraphData.cursor >= 0
                    visible: active
                    // The line's left edge, not its centre, marks the present moment.
                    x: active ? GraphData.cursor * plot_area.width : 0
                    y: 0
                    width: 2
                    height: plot_area.height
                    sourceComponent: Component {
                        Rectangle {
                            objectName: "cursorLine"
                            color: Theme.measured
                        }
                    }
                }

                // The clip is rectangular; this frame in the card's colour rounds it off.
                // Its inner outline is the plot area's own rounded outline (a border's inner
                // radius is its outer radius less its width), its outer part lies beyond
                // the clip.
                Rectangle {
                    readonly property real frame_width: plot_area.radius
                    objectName: "cornerMask"
                    x: -frame_width
                    y: -frame_width
                    width: plot_area.width + 2 * frame_width
                    height: plot_area.height + 2 * frame_width
                    radius: plot_area.radius + frame_width
                    color: "transparent"
                    border.width: frame_width
                    border.color: Theme.surface
                }
            }

            // Not clipped, like the temperature labels.
            Item {
                id: time_tick_strip
                objectName: "timeTickStrip"
                x: 0
                y: card.plot_height
                width: card.plot_width
                height: card.strip_size

                Repeater {
                    id: time_labels
                    property int revision: 0
                    onItemAdded: ++revision
                    onItemRemoved: ++revision

                    model: GraphData.time_ticks
                    delegate: PlainText {
                        // Drawn only where its text stays clear of the label drawn before
                        // it, as the temperature labels.
                        readonly property Item previous: time_labels.revision >= 0 && index > 0
                                                         ? time_labels.itemAt(index - 1) : null
                        readonly property real text_start: x + (width - implicitWidth) / 2
                        readonly property real text_end: text_start + implicitWidth
                        readonly property bool drawn: card.clear_of(previous, text_start, text_end)
                        readonly property bool any_drawn: drawn || (previous !== null
                                                                    && previous.any_drawn)
                        readonly property real drawn_start: drawn ? text_start
                                                                  : previous ? previous.drawn_start : 0
                        readonly property real drawn_end: drawn ? text_end
                                                                : previous ? previous.drawn_end : 0

                        objectName: "timeTickLabel"
                        visible: drawn
                        x: model.pos * time_tick_strip.width - 24 * Metrics.scale
                        y: 0
                        width: 48 * Metrics.scale
                        height: card.strip_size
                        text: model.label
                        color: Theme.text_muted
                        font.pixelSize: Math.round(Metrics.font_xs)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
    }

    PlainText {
        id: time_label
        objectName: "timeLabel"
        x: Metrics.spacing_s
        y: plot_row.y + plot_row.height + Metrics.spacing_xs
        width: card.width - 2 * Metrics.spacing_s
        height: card.caption_height
        text: GraphData.time_label
        color: Theme.text_muted
        font.pixelSize: Math.round(Metrics.font_xs)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }
}
