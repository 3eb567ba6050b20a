/*
 * Runs the edit profile page, where the picture and the name take separate paths. A picked image
 * is read from disk and uploaded through the cubit, which then fetches the user again and
 * publishes the outcome as its state. A saved name goes out as an event on the page's own bloc,
 * and its success state closes the page. The screen model listens to both and turns their states
 * into field values, a snack bar or a pop. The stored user has to be loaded into the cubit before
 * the screen model is built, because the constructor takes the first name and e-mail from it.
 */
#include "presentation/profile/edit_profile.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/account_api.h"
#include "data/repositories/profile_repository.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/di/service_locator.h"
#include "ground/files/file_picker_service.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>

namespace mirel {

EditProfileCubit::EditProfileCubit(std::shared_ptr<ProfileRepository> repository,
                                   std::function<std::optional<UserDo>()> storedUser,
                                   std::function<QCoro::Task<std::optional<UserDo>>()> fetchMe, ErrorSink errors)
    : StateHolder(EditProfileState{}, std::move(errors))
    , m_repository(std::move(repository))
    , m_storedUser(std::move(storedUser))
    , m_fetchMe(std::move(fetchMe))
{
}

void EditProfileCubit::loadUser()
{
    EditProfileState next = state();
    next.user = m_storedUser ? m_storedUser() : std::nullopt;
    emitState(next);
}

QCoro::Task<> EditProfileCubit::uploadProfilePicture(UploadFile file, QString path)
{
    // Taken before the first await and checked after each one, so a request that is no longer open
    // emits nothing more.
    const RequestTicket ticket = currentRequest();
    EditProfileState loading = state();
    loading.pictureUploadStatus = PictureUploadStatus::loading;
    emitState(loading);
    // The coroutine's own reference keeps the repository alive while the upload is suspended, even
    // if the cubit goes away.
    std::shared_ptr<ProfileRepository> repository = m_repository;
    const ApiResult<UpdatePictureResponse> uploaded = co_await repository->updateProfilePicture(std::move(file));
    if (!ticket.isOpen())
        co_return;
    if (!uploaded.success()) {
        // State is read afresh after the await instead of reusing the earlier copy, so changes
        // made during the upload are kept.
        EditProfileState failed = state();
        failed.pictureUploadStatus = PictureUploadStatus::failure;
        emitState(failed);
        co_return;
    }
    // The upload's reply carries no user into the state; that comes only from this fetch. Without
    // a fetch callback or a fetched user, the status ends as failure although the upload itself
    // succeeded.
    std::optional<UserDo> user;
    if (m_fetchMe)
        user = co_await m_fetchMe();
    if (!ticket.isOpen())
        co_return;
    EditProfileState next = state();
    if (!user) {
        next.pictureUploadStatus = PictureUploadStatus::failure;
        emitState(next);
        co_return;
    }
    next.user = user;
    // An empty path leaves the previously shown local picture in place.
    if (!path.isEmpty())
        next.selectedImagePath = path;
    next.pictureUploadStatus = PictureUploadStatus::success;
    emitState(next);
}

// Only "/" separates segments: "/tmp/cat.png" gives "cat.png", while "/tmp/" ends in an empty
// segment and gives "profile.jpg".
QString uploadNameForPath(const QString &path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("profile.jpg") : last;
}

EditProfileScreenModel::EditProfileScreenModel(std::unique_ptr<EditProfileCubit> cubit, std::unique_ptr<ProfileBloc> bloc,
                                               ProfilePorts ports,
                                               std::function<QCoro::Task<std::optional<QString>>()> pickImage,
                                               QObject *parent)
    : QObject(parent)
    , m_cubit(std::move(cubit))
    , m_bloc(std::move(bloc))
    , m_ports(std::move(ports))
    , m_pickImage(std::move(pickImage))
{
    // The unique_ptrs own both objects; without this mark the QML engine could claim a parentless
    // object handed to it and garbage-collect it.
    QQmlEngine::setObjectOwnership(m_cubit.get(), QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(m_bloc.get(), QQmlEngine::CppOwnership);
    connect(m_cubit.get(), &StateHolderBase::stateChanged, this, &EditProfileScreenModel::onCubit);
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &EditProfileScreenModel::onBloc);
    m_ports.event(QStringLiteral("edit_profile_screen_viewed"));
    const auto &user = m_cubit->state().user;
    m_name = user && user->name ? *user->name : QString();
    m_email = user && user->email ? *user->email : QString();
    // The bloc may have loaded before the connection above existed, so its present state is
    // applied once by hand.
    onBloc();
}

EditProfileScreenModel::~EditProfileScreenModel()
{
    // Disconnecting comes first so that closing cannot call back into a model being destroyed.
    disconnect(m_cubit.get(), nullptr, this, nullptr);
    disconnect(m_bloc.get(), nullptr, this, nullptr);
    m_cubit->close();
    m_bloc->close();
}

EditProfileScreenModel *EditProfileScreenModel::create(engine::Engine &engine, AppRouter &router)
{
    AppModel &model = AppModel::of(engine);
    auto repository = std::make_shared<ProfileRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    auto cubit = std::make_unique<EditProfileCubit>(
        repository, [&model] { return model.getUser(); }, [&engine]() { return fetchMeAwait(apiContextOf(engine)); },
        uncaughtErrorSink(engine));
    cubit->loadUser();
    auto pick = [&engine]() -> QCoro::Task<std::optional<QString>> {
        co_return co_await FilePickerService::of(engine).pickImageOnce();
    };
    return new EditProfileScreenModel(std::move(cubit), ProfileBloc::createFetching(engine), ProfilePorts::of(engine, router),
                                      pick);
}

QString EditProfileScreenModel::pictureUrl() const
{
    const auto &user = m_cubit->state().user;
    return user && user->picture ? *user->picture : QString();
}

QString EditProfileScreenModel::localPicture() const
{
    const auto &path = m_cubit->state().selectedImagePath;
    if (!path || !QFileInfo::exists(*path))
        return {};
    return QUrl::fromLocalFile(*path).toString();
}

QString EditProfileScreenModel::initial() const
{
    const auto &user = m_cubit->state().user;
    if (!user || !user->name || user->name->isEmpty())
        return QStringLiteral("?");
    return user->name->left(1);
}

void EditProfileScreenModel::onBloc()
{
    const ProfileState &s = m_bloc->state();
    if (s.kind == ProfileStateKind::ProfileLoadSuccess && s.me) {
        // The fields show the service's current values once they arrive.
        m_name = s.me->name.value_or(QString());
        m_email = s.me->email.value_or(QString());
        emit changed();
    } else if (s.kind == ProfileStateKind::ProfileUpdateSuccess) {
        if (m_ports.pop)
            m_ports.pop(true);
    }
}

void EditProfileScreenModel::onCubit()
{
    const PictureUploadStatus status = m_cubit->state().pictureUploadStatus;
    // Only the change into failure shows the message. Later notifications with the same status
    // stay quiet, while a retry passes through loading and can report again.
    if (status != m_lastStatus && status == PictureUploadStatus::failure && m_ports.showSnackBar)
        m_ports.showSnackBar(kUploadFailed, true);
    m_lastStatus = status;
    emit changed();
}

void EditProfileScreenModel::pickFromGallery() { spawn(pickAndUpload(), {}); }

QCoro::Task<> EditProfileScreenModel::pickAndUpload()
{
    auto alive = lifeGuard(this);
    std::optional<QString> path;
    try {
        if (m_pickImage)
            path = co_await m_pickImage();
    } catch (...) {
        co_return; // a panel that cannot be shown: nothing happens
    }
    // The page may have closed while the panel was open, so the guard is tested before any member
    // is used.
    if (!alive || !path)
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    UploadFile upload{uploadNameForPath(*path), file.readAll(), std::nullopt};
    QCoro::Task<> run = m_cubit->uploadProfilePicture(std::move(upload), *path);
    // No member is touched after this await, so the guard needs no second test.
    co_await std::move(run);
}

void EditProfileScreenModel::save()
{
    UpdateUserRequest request;
    request.name = m_name;
    m_bloc->add(ProfileUpdateUserRequested{request});
}

// An invalid QVariant sets leaving without saving apart from the true sent after a save.
void EditProfileScreenModel::back()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

} // namespace mirel
