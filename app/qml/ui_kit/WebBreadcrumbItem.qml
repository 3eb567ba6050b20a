import QtQml

// One step of a WebBreadcrumb: its label and an optional tap action (a function). `clickable`
// false shows it as a plain step even with an action.
QtObject {
    property string label
    property var action: null
    property bool clickable: true
}
