import QtQuick

// SubtitleText: AppText in 16 pt, weight 400, textPrimary.
AppText {
    options: ({ fontSize: 16, fontWeight: 400, color: "textPrimary" })
}
