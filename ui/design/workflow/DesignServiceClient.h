#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

// A project of the design service and a model of one of its projects.
struct AssembleProject {
    QString name;
    int id = 0;
};
struct AssembleModel {
    QString name;
    int id = 0;
    int activeVersionId = 0;
};

// What the design-compare workflow asks of the design service: signing in,
// the project list and the upload of a published scan. Calls block the
// calling thread (they wait in a local event loop) and report failure by
// their result; the workflow owns one client.
class DesignServiceClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesignServiceClient() override;

    virtual void setUsernameAndPassword(const QString& user, const QString& password) = 0;
    virtual void setServerURLAndAppName(const QString& serverUrl, const QString& appName) = 0;
    virtual QString serverUrl() const = 0;
    virtual QString appName() const = 0;
    virtual QString userName() const = 0;

    virtual bool isAuthenticated() const = 0;
    // True when signing in needs the user (in a browser), so that no
    // background step can sign in by itself.
    virtual bool authenticationNeedsUserInput() const { return false; }
    // Starts (or repeats) the sign-in; isAuthenticatedChanged tells the result.
    virtual void authenticate() = 0;
    // Signs in and waits for the answer; whether signed in.
    virtual bool authenticateAndWait()
    {
        authenticate();
        return isAuthenticated();
    }
    // Why the last sign-in could not start, for the user; empty otherwise.
    virtual QString signInProblem() const { return {}; }
    virtual bool getProjects(std::vector<AssembleProject>& projects) = 0;
    virtual bool getModels(int projectId, std::vector<AssembleModel>& models) = 0;
    // The uncompressed geometry stream of one model version.
    virtual bool getModelData(int modelVersionId, QByteArray& data) = 0;
    virtual bool uploadHVFileToAssemble(const QString& path, int projectId) = 0;
    virtual float progress() const = 0;

signals:
    void isAuthenticatedChanged();
    void progressChanged();
};
