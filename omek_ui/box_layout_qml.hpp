#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace omek_ui {

// The box layout arithmetic of box_layout.hpp for QML components, as the singleton
// `BoxLayout`. A cell is a JavaScript object with the numbers `minimum`, `preferred`,
// `maximum` and `stretch`; a missing or non-numeric member counts as 0, a missing maximum
// as none. Stateless: every engine may make its own instance.
class BoxLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit BoxLayout(QObject* parent = nullptr);

    // One object { position, size } per cell, in order; see box_layout::solve.
    Q_INVOKABLE QVariantList solve(const QVariantList& cells, double length, double padding,
                                   double spacing) const;
    // The layout's minimum and preferred length for these cells.
    Q_INVOKABLE double minimum_length(const QVariantList& cells, double padding,
                                      double spacing) const;
    Q_INVOKABLE double preferred_length(const QVariantList& cells, double padding,
                                        double spacing) const;
};

}  // namespace omek_ui
