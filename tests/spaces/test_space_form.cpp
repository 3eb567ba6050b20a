// The create-or-edit space form against the demo service on loopback: validation, what create,
// update and delete send, what the sheet answers for each outcome, the delete confirmation, and
// the toast after a failure; then the form's view offscreen.
#include "../api/api_rig.h"
#include "presentation/spaces/space_form.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

QCoro::Task<bool> answerConfirmation(QStringList *log, bool answer)
{
    *log << QStringLiteral("confirm");
    co_return answer;
}

Space demoSpace(const QString &id, const QString &name, std::optional<QString> description = std::nullopt)
{
    Space s;
    s.id = id;
    s.name = name;
    s.description = std::move(description);
    return s;
}

// A form model over the rig; `log` holds what its hooks were asked, in order:
// "loading", "hide", "confirm", "close <id>|close none", "toast <text>".
struct FormRig {
    ApiRig api;
    QStringList log;
    bool confirm = true;
    std::optional<Space> result;
    std::unique_ptr<SpaceFormModel> model;

    void open(std::optional<Space> space)
    {
        SpaceFormHooks hooks;
        hooks.close = [this](std::optional<Space> reported) {
            log << (reported ? QStringLiteral("close ") + reported->id.value_or(QStringLiteral("?"))
                             : QStringLiteral("close none"));
            result = std::move(reported);
            model->markClosed();
        };
        hooks.showLoading = [this] { log << QStringLiteral("loading"); };
        hooks.hideLoading = [this] { log << QStringLiteral("hide"); };
        hooks.confirmDelete = [this] { return answerConfirmation(&log, confirm); };
        hooks.toast = [this](const QString &text) { log << QStringLiteral("toast ") + text; };
        model = std::make_unique<SpaceFormModel>(api.api(), std::move(space), std::move(hooks));
    }

    bool waitClosed() { return QTest::qWaitFor([this] { return !model->isShown(); }, 5000); }
    Json lastBody() const { return Json::parse(api.last().body.toStdString()); }
    int spaceRequests() const
    {
        int n = 0;
        for (const auto &r : api.service.requests())
            n += r.path.startsWith(QLatin1String("/spaces")) ? 1 : 0;
        return n;
    }
};

} // namespace

class SpaceFormTest : public QObject {
    Q_OBJECT
private slots:
    // An empty title keeps the form open with its message and sends nothing; a title of blanks
    // passes and both fields go out exactly as typed.
    void titleValidation()
    {
        FormRig rig;
        rig.open(std::nullopt);
        QCOMPARE(rig.model->heading(), QString("Create space"));
        QCOMPARE(rig.model->primaryLabel(), QString("Create"));
        rig.model->submit();
        QCoreApplication::processEvents();
        QCOMPARE(rig.model->titleError(), QString("Please enter some text"));
        QVERIFY(rig.model->isShown());
        QCOMPARE(rig.spaceRequests(), 0);
        QVERIFY(rig.log.isEmpty());

        rig.model->setTitle(QStringLiteral("   "));
        rig.model->setDescription(QStringLiteral(" notes "));
        rig.model->submit();
        QVERIFY(rig.waitClosed());
        QCOMPARE(rig.model->titleError(), QString());
        QCOMPARE(rig.api.last().method, QString("POST"));
        QCOMPARE(rig.api.last().path, QString("/spaces/"));
        const Json body = rig.lastBody();
        QCOMPARE(body["name"].get<std::string>(), std::string("   "));
        QCOMPARE(body["description"].get<std::string>(), std::string(" notes "));
        // A new id of its own: deleting it must not take a demo space along.
        QVERIFY(rig.result && rig.result->id && !rig.result->id->isEmpty());
        QVERIFY(*rig.result->id != QLatin1String("demo-space-1") && *rig.result->id != QLatin1String("demo-space-2"));
        QCOMPARE(rig.result->name, std::optional<QString>("   "));
        QCOMPARE(rig.log.first(), QString("loading"));
        QCOMPARE(rig.log.at(1), QString("hide"));
        QVERIFY(rig.log.at(2).startsWith("close demo-space"));
    }

    // Edit mode starts from the space (a missing description as an empty field) and sends its id
    // with the two fields; the answer is the updated space.
    void editSendsTheSpaceAndAnswersTheUpdate()
    {
        FormRig rig;
        rig.open(demoSpace(QStringLiteral("demo-space-2"), QStringLiteral("Hiring")));
        QVERIFY(rig.model->editMode());
        QCOMPARE(rig.model->heading(), QString("Edit space"));
        QCOMPARE(rig.model->primaryLabel(), QString("Save"));
        QCOMPARE(rig.model->title(), QString("Hiring"));
        QCOMPARE(rig.model->description(), QString());
        rig.model->setTitle(QStringLiteral("Hiring 2026"));
        rig.model->submit();
        QVERIFY(rig.waitClosed());
        QCOMPARE(rig.api.last().method, QString("PUT"));
        QCOMPARE(rig.api.last().path, QString("/spaces/demo-space-2"));
        QCOMPARE(rig.lastBody()["name"].get<std::string>(), std::string("Hiring 2026"));
        QCOMPARE(rig.log, (QStringList{"loading", "hide", "close demo-space-2"}));
        QCOMPARE(rig.result->name, std::optional<QString>("Hiring 2026"));
        // The form writes an empty "meeting_ids"; the demo keeps the space's meetings for it.
        QVERIFY(rig.lastBody()["meeting_ids"].empty());
        QCOMPARE(rig.result->meetingsCount, std::optional<int>(1));
    }

    // Every way a request can fail closes the sheet without a result and tells the user: the
    // service's own words when it gave some, else the fixed text.
    void failuresCloseWithAToast_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        QTest::newRow("create refused with a detail")
            << false << "POST" << 422 << QByteArray(R"({"detail":"A space with this name exists"})")
            << "A space with this name exists";
        QTest::newRow("create refused without words") << false << "POST" << 400 << QByteArray("{}") << "Something went wrong";
        QTest::newRow("create answered in the wrong shape") << false << "POST" << 200 << QByteArray("[1,2]")
                                                            << "Something went wrong";
        QTest::newRow("update of a missing space") << true << "PUT" << 404 << QByteArray(R"({"message":"Space not found"})")
                                                   << "Space not found";
        QTest::newRow("update refused with a text") << true << "PUT" << 403 << QByteArray(R"("Not yours")") << "Not yours";
    }
    void failuresCloseWithAToast()
    {
        QFETCH(bool, editing);
        QFETCH(QString, method);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        FormRig rig;
        rig.api.service.on(method.toLatin1(), editing ? QStringLiteral("/spaces/demo-space-1") : QStringLiteral("/spaces/"),
                           Answer::json(answer, status));
        rig.open(editing ? std::optional<Space>(demoSpace(QStringLiteral("demo-space-1"), QStringLiteral("Roadmap")))
                         : std::nullopt);
        rig.model->setTitle(QStringLiteral("Anything"));
        rig.model->submit();
        QVERIFY(rig.waitClosed());
        QCOMPARE(rig.log, (QStringList{"loading", "hide", "close none", "toast " + toast}));
        QVERIFY(!rig.result);
        QVERIFY(!rig.model->isBusy());
    }

    // A delete is asked first; only "Yes, Delete" sends it, and only an answer with
    // "success": true counts as done.
    void deleteAsksAndNeedsSuccess_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer"); // empty: the demo's own answer
        QTest::addColumn<QStringList>("log");
        QTest::newRow("No sends nothing") << false << 0 << QByteArray() << QStringList{"confirm"};
        QTest::newRow("deleted") << true << 0 << QByteArray()
                                 << QStringList{"confirm", "loading", "hide", "close demo-space-1"};
        QTest::newRow("success false with a message")
            << true << 200 << QByteArray(R"({"success":false,"message":"Space is locked"})")
            << QStringList{"confirm", "loading", "hide", "close none", "toast Space is locked"};
        QTest::newRow("no success field") << true << 200 << QByteArray(R"({"message":" "})")
                                          << QStringList{"confirm", "loading", "hide", "close none",
                                                         "toast Something went wrong"};
        QTest::newRow("refused") << true << 404 << QByteArray(R"({"detail":"Space not found"})")
                                 << QStringList{"confirm", "loading", "hide", "close none", "toast Space not found"};
    }
    void deleteAsksAndNeedsSuccess()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, log);
        FormRig rig;
        if (!answer.isEmpty())
            rig.api.service.on("DELETE", "/spaces/demo-space-1", Answer::json(answer, status));
        rig.confirm = confirm;
        rig.open(demoSpace(QStringLiteral("demo-space-1"), QStringLiteral("Roadmap"), QStringLiteral("Plans")));
        rig.model->remove();
        if (confirm)
            QVERIFY(rig.waitClosed());
        else
            QTRY_VERIFY(!rig.model->isBusy());
        QCOMPARE(rig.log, log);
        QCOMPARE(rig.spaceRequests(), confirm ? 1 : 0);
        if (confirm)
            QCOMPARE(rig.api.last().method, QString("DELETE"));
        QCOMPARE(rig.result.has_value(), log.last() == QLatin1String("close demo-space-1"));
        if (rig.result)
            QCOMPARE(rig.result->name, std::optional<QString>("Roadmap"));
        // After "No" the form is still open and usable.
        QCOMPARE(rig.model->isShown(), !confirm);
    }

    // A second press while a request runs sends nothing more.
    void pressesDuringARequestAreIgnored()
    {
        FormRig rig;
        Answer slow = Answer::json(R"({"id":"s9","name":"Slow"})");
        slow.delay = std::chrono::milliseconds(150);
        rig.api.service.on("POST", "/spaces/", slow);
        rig.open(std::nullopt);
        rig.model->setTitle(QStringLiteral("Slow"));
        rig.model->submit();
        QTRY_VERIFY(rig.model->isBusy());
        rig.model->submit();
        rig.model->remove();
        QVERIFY(rig.waitClosed());
        QCOMPARE(rig.spaceRequests(), 1);
        QCOMPARE(rig.log, (QStringList{"loading", "hide", "close s9"}));
    }

    // The view: texts by mode, the title's message under the field after an empty submit, typed
    // text reaching the model, and "Delete" only when editing.
    void viewOffscreen()
    {
        KitEngine kit(QStringLiteral("spaceForm"));
        ApiRig api;
        int closes = 0;
        SpaceFormHooks hooks;
        hooks.close = [&closes](std::optional<Space>) { ++closes; };
        SpaceFormModel create(api.api(), std::nullopt, hooks);
        QQuickItem *form = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nAddSpacesForm { width: 400; height: 700 }",
                                      {{"model", QVariant::fromValue<QObject *>(&create)}});
        QVERIFY2(form, qPrintable(kit.warnings()));
        auto *title = findItem(form, "spaceTitleField");
        QVERIFY(title);
        // The labels rest inside the empty fields and float onto the outline once there is text,
        // so a filled form still says what each field is.
        QQuickItem *titleLabel = findItem(title, "formFieldLabel");
        QQuickItem *descriptionLabel = findItem(form, "spaceDescriptionLabel");
        QCOMPARE(findItem(titleLabel, "floatingLabelText")->property("text").toString(), QString("Title"));
        QCOMPARE(findItem(descriptionLabel, "floatingLabelText")->property("text").toString(),
                 QString("Description (optional)"));
        QVERIFY(titleLabel->isVisible() && titleLabel->y() > 0);
        QVERIFY(descriptionLabel->isVisible() && descriptionLabel->y() > 0);
        QCOMPARE(findItem(form, "spaceFormHeading")->property("text").toString(), QString("Create space"));
        QVERIFY(!findItem(form, "spaceFormDelete")->isVisible());
        QVERIFY(!findItem(form, "spaceTitleError")->isVisible());

        QMetaObject::invokeMethod(findItem(form, "spaceFormPrimary"), "clicked");
        QTRY_VERIFY(findItem(form, "spaceTitleError")->isVisible());
        QCOMPARE(findItem(form, "spaceTitleError")->property("text").toString(), QString("Please enter some text"));
        QCOMPARE(closes, 0);

        title->forceActiveFocus();
        for (const char c : QByteArray("Road"))
            QTest::keyClick(kit.view(), c);
        QCOMPARE(create.title(), QString("Road"));
        QVERIFY(titleLabel->isVisible());
        QCOMPARE(titleLabel->y(), -titleLabel->height() / 2);   // on the outline
        QCOMPARE(findItem(titleLabel, "floatingLabelText")->property("font").value<QFont>().pixelSize(), 12);

        SpaceFormModel edit(api.api(), demoSpace("s1", "Roadmap", QStringLiteral("Plans")), hooks);
        QQuickItem *editForm = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nAddSpacesForm { width: 400; height: 700 }",
                                          {{"model", QVariant::fromValue<QObject *>(&edit)}});
        QVERIFY(editForm);
        QCOMPARE(findItem(editForm, "spaceFormHeading")->property("text").toString(), QString("Edit space"));
        QCOMPARE(findItem(editForm, "spaceFormPrimary")->property("text").toString(), QString("Save"));
        QCOMPARE(findItem(editForm, "spaceTitleField")->property("text").toString(), QString("Roadmap"));
        QCOMPARE(findItem(editForm, "spaceDescriptionField")->property("text").toString(), QString("Plans"));
        QVERIFY(findItem(editForm, "spaceDescriptionLabel")->isVisible());
        QVERIFY(findItem(editForm, "spaceDescriptionLabel")->y() < 0);
        QVERIFY(findItem(findItem(editForm, "spaceTitleField"), "formFieldLabel")->y() < 0);
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
            kit.view()->grabWindow().save(dir + "/space_form_filled.png");
        QVERIFY(findItem(editForm, "spaceFormDelete")->isVisible());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
        delete editForm;
        delete form;
    }
};

QTEST_MAIN(SpaceFormTest)
#include "test_space_form.moc"
