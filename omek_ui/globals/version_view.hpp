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

// The versions page and the version-switch dialog.
class VersionView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Branches of the current target.
    OMEK_LIST_PROPERTY(BranchListItem, branches)
    // A versions task runs; the page disables its selector, rows and buttons.
    OMEK_PROPERTY(bool, busy, false)
    // A source is configured and a commit or release is selected.
    OMEK_PROPERTY(bool, can_switch, false)
    // Commits or releases of the selected branch.
    OMEK_LIST_PROPERTY(CommitListItem, commits)
    // The deployment configuration has a source for the target.
    OMEK_PROPERTY(bool, configured, false)
    // Question of the switch dialog.
    OMEK_PROPERTY(QString, confirm_text, {})
    // Configuration hint or status; the page's banner shows it when not empty.
    OMEK_PROPERTY(QString, hint, {})
    // Summaries of the installed versions; also shown by the settings page.
    OMEK_PROPERTY(QString, installed_app, {})
    OMEK_PROPERTY(QString, installed_system, {})
    // The last versions log lines joined by line feeds.
    OMEK_PROPERTY(QString, log, {})
    // Selected branch name; empty for none.
    OMEK_PROPERTY(QString, selected_branch, {})
    // Hash or version of the selected commit or release; empty for none.
    OMEK_PROPERTY(QString, selected_commit, {})
    // The switch dialog is shown.
    OMEK_PROPERTY(bool, show_confirm, false)
    // "app" or "system".
    OMEK_PROPERTY(QString, target, QStringLiteral("app"))

    // The switch dialog's "Abbrechen" and "Jetzt wechseln".
    OMEK_CALLBACK0(cancel_switch)
    OMEK_CALLBACK0(confirm_switch)
    // "Aktualisieren".
    OMEK_CALLBACK0(refresh)
    // "Ausgewählte Version aktivieren".
    OMEK_CALLBACK0(request_switch)
    // A touch on a branch row (its name) or a commit row (its hash).
    OMEK_CALLBACK1(select_branch, const QString&, name)
    OMEK_CALLBACK1(select_commit, const QString&, hash)
    // The target selector: "app" or "system".
    OMEK_CALLBACK1(select_target, const QString&, key)

public:
    explicit VersionView(QObject* parent);
    static VersionView* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
