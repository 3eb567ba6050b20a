#pragma once
// The two language tables of the recording screen: display name and code, in display order.

#include <QList>
#include <QPair>
#include <QString>

namespace mirel {

struct LiveTranscribeLanguages {
    using Table = QList<QPair<QString, QString>>;  // display name, code
    static const Table& transcriptionLanguages();
    static const Table& voiceLanguages();
    // The display name of the first row whose code equals the code exactly; "English" (or "Auto"
    // for the voice table) when none does.
    static QString transcriptionDisplayName(const QString& code);
    static QString voiceDisplayName(const QString& code);
};

}  // namespace mirel
