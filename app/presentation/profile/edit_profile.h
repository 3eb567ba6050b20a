#pragma once
// Edit profile: the display name (saved through the page's own ProfileBloc) and the picture
// (uploaded at once when picked, through EditProfileCubit); the e-mail read-only.

#include "data/network/http_client.h"
#include "ground/records/auth_models.h"
#include "presentation/abstract/state_holder.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/profile/profile_ports.h"

#include <QObject>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class ProfileRepository;

class PictureUploadStatuses {
    Q_GADGET
public:
    enum class Status { initial, loading, success, failure };
    Q_ENUM(Status)
};
using PictureUploadStatus = PictureUploadStatuses::Status;

struct EditProfileState {
    std::optional<UserDo> user;
    std::optional<QString> selectedImagePath; // the last successfully uploaded picture's local path
    PictureUploadStatus pictureUploadStatus = PictureUploadStatus::initial;
    bool operator==(const EditProfileState &) const = default;
};

class EditProfileCubit : public StateHolder<EditProfileState> {
    Q_OBJECT
public:
    EditProfileCubit(std::shared_ptr<ProfileRepository> repository, std::function<std::optional<UserDo>()> storedUser,
                     std::function<QCoro::Task<std::optional<UserDo>>()> fetchMe, ErrorSink errors = {});

    // The stored user.
    void loadUser();
    // loading; the upload; the user fetched again (and stored); success with the picked path, or
    // failure when the upload or the fetch gave nothing.
    QCoro::Task<> uploadProfilePicture(UploadFile file, QString path);

private:
    std::shared_ptr<ProfileRepository> m_repository;
    std::function<std::optional<UserDo>()> m_storedUser;
    std::function<QCoro::Task<std::optional<UserDo>>()> m_fetchMe;
};

// The upload's file name: the path's last segment, "profile.jpg" when that is empty.
QString uploadNameForPath(const QString &path);

class EditProfileScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString pictureUrl READ pictureUrl NOTIFY changed)
    Q_PROPERTY(QString localPicture READ localPicture NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)
public:
    static inline const QString kUploadFailed = QStringLiteral("Failed to update profile picture");

    // `pickImage` opens the image panel (nothing when cancelled).
    EditProfileScreenModel(std::unique_ptr<EditProfileCubit> cubit, std::unique_ptr<ProfileBloc> bloc, ProfilePorts ports,
                           std::function<QCoro::Task<std::optional<QString>>()> pickImage, QObject *parent = nullptr);
    ~EditProfileScreenModel() override;
    static EditProfileScreenModel *create(engine::Engine &engine, AppRouter &router);

    EditProfileCubit &cubit() { return *m_cubit; }
    ProfileBloc &bloc() { return *m_bloc; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; emit changed(); }
    QString email() const { return m_email; }
    QString pictureUrl() const;
    QString localPicture() const;
    QString initial() const;
    bool uploading() const { return m_cubit->state().pictureUploadStatus == PictureUploadStatus::loading; }
    // No camera capture on this desktop client: the sheet offers only "Gallery".
    bool cameraAvailable() const { return false; }

    // "Gallery": pick, read, upload; errors while picking or reading are swallowed.
    Q_INVOKABLE void pickFromGallery();
    QCoro::Task<> pickAndUpload();
    // "Save": the name as typed; the page pops with true once saved.
    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void onBloc();
    void onCubit();

    std::unique_ptr<EditProfileCubit> m_cubit;
    std::unique_ptr<ProfileBloc> m_bloc;
    ProfilePorts m_ports;
    std::function<QCoro::Task<std::optional<QString>>()> m_pickImage;
    QString m_name;
    QString m_email;
    PictureUploadStatus m_lastStatus = PictureUploadStatus::initial;
};

} // namespace mirel
