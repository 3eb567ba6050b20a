import QtQuick

// Nothing to show: the root before the sign-in landing replaces it.
Item {
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
}
