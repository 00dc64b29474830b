import QtQuick

// The one text element of the user interface: texts come from the controller and are
// shown as given, never as markup, and are exposed to accessibility under their text.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
