import QtQuick

// One today item as a page above the dashboard, over TodayDetailsPage (`viewModel`): back closes
// it; delete and "Mark as done" close it, then the Today page asks for confirmation.
TodayItemDetails {
    id: root
    objectName: "todayItemDetailsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    details: viewModel ? viewModel.details : null
    focus: true
    Keys.onEscapePressed: if (viewModel) viewModel.back()
    onCloseRequested: if (viewModel) viewModel.back()
    onDeleteRequested: if (viewModel) viewModel.deleteItem()
    onMarkDoneRequested: if (viewModel) viewModel.markDone()
    onMeetingRequested: function (id) { if (root.viewModel) root.viewModel.openMeeting(id) }
}
