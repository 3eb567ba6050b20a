import QtQuick
import QtQuick.Controls.Basic

// A small tooltip over its parent.
ToolTip {
    delay: 400
}
