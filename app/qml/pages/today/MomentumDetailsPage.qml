import QtQuick

// The week's momentum as a page above the dashboard, over TodayDetailsPage (`viewModel`).
MomentumDetails {
    id: root
    objectName: "momentumDetailsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    details: viewModel ? viewModel.details : null
    markdown: viewModel ? viewModel.markdown : null
    focus: true
    Keys.onEscapePressed: if (viewModel) viewModel.back()
    onCloseRequested: if (viewModel) viewModel.back()
}
