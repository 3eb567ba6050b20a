import QtQuick

// The UI kit's scope: holds the theme that every page below reads, and paints the page background.
Rectangle {
    required property QtObject theme
    color: theme.background
}
