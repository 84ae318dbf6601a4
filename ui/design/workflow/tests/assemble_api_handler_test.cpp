#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cstring>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/design/workflow/tests/DesignGeometryStreams.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "testsupport/LogReader.h"
#include "testsupport/Sanitizers.h"
#include "testsupport/TempDir.h"
#include "scene/design/SceneDesignData.h"
#include "ui/design/workflow/AssembleApiHandler.h"

#include "design_compare_handler_test.h"
#include "LoopbackDesignService.h"

namespace {

class LoopbackService : public ::testing::Test {
protected:
    void SetUp() override
    {
        designtest::application();
        service_.start([](const std::function<bool()>& done) { return designtest::waitFor(done); });
        ASSERT_FALSE(HasFatalFailure()) << "the loopback service did not start";
        port_ = service_.port();
        base_ = service_.base();
        cas_ = service_.certificates();
    }

    std::unique_ptr<AssembleApiHandler> client(const QString& prefix = QString()) const { return service_.client(prefix); }
    std::vector<QJsonObject> requests() const { return service_.requests(); }
    void writeGeometry(const std::string& bytes) const { service_.writeGeometry(bytes); }

    designtest::LoopbackDesignService service_;
    const testsupport::TempDir& dir_ = service_.folder();
    int port_ = 0;
    QString base_;
    QList<QSslCertificate> cas_;
};

} // namespace

TEST_F(LoopbackService, SignInModesByPrefix)
{
    struct Case {
        QString prefix;
        int mode;
    };
    for (const Case& c : {Case{"#", 0}, Case{"%", 2}, Case{"", 1}}) {
        auto api = client(c.prefix);
        EXPECT_EQ(api->signInMode(), c.mode);
        EXPECT_EQ(api->serverUrl(), base_) << "the prefix is never part of the address";
    }
    AssembleApiHandler later("https://h/#x", "a");
    EXPECT_EQ(later.signInMode(), 1);
}

TEST_F(LoopbackService, BasicSignInPostsAnEmptyFormAndLogsNoPassword)
{
    auto api = client("#");
    api->setUsernameAndPassword("u", "p\"w\\&=");
    testsupport::ProcessLogCapture log;
    api->authenticate();
    EXPECT_TRUE(api->isAuthenticated());
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"].toString(), "POST");
    EXPECT_EQ(sent[0]["path"].toString(),
              "/accounts/basicauthentication?appName=a&email=u&password=p%22w%5C%26%3D");
    EXPECT_EQ(sent[0]["headers"].toObject()["Content-Type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0]["size"].toInt(), 0);
    EXPECT_TRUE(log.contains(
        QStringLiteral("REQUEST [POST] [HEADER 1] : %1/accounts/basicauthentication").arg(base_).toStdString()));
    for (const std::string& line : log.texts())
        EXPECT_EQ(line.find("password"), std::string::npos) << line;
}

TEST_F(LoopbackService, TokenSignInSendsJsonAndReadsItsOwnMember)
{
    auto api = client();
    api->setUsernameAndPassword("u", "p\"\\");
    api->authenticate();
    EXPECT_TRUE(api->isAuthenticated());
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["path"].toString(), "/api/v1/auth");
    EXPECT_EQ(sent[0]["headers"].toObject()["Content-Type"].toString(), "application/json");
    EXPECT_EQ(sent[0]["body"].toString(), R"({"email": "u","password": "p\"\\","appName": "a"})");
    const QJsonObject parsed = QJsonDocument::fromJson(sent[0]["body"].toString().toUtf8()).object();
    EXPECT_EQ(parsed["password"].toString(), "p\"\\");

    // The other mode's member name signs nobody in.
    auto swapped = client();
    swapped->setServerURLAndAppName(base_ + "/swapped", "a");
    swapped->authenticate();
    EXPECT_FALSE(swapped->isAuthenticated());
}

TEST_F(LoopbackService, PeersAreCheckedAndOnlyHttpsIsSpoken)
{
    // Without the test authority the self-made certificate is refused.
    AssembleApiHandler untrusting(base_, "a");
    untrusting.setUsernameAndPassword("u", "p");
    untrusting.authenticate();
    EXPECT_FALSE(untrusting.isAuthenticated());
    EXPECT_TRUE(requests().empty());

    auto plain = client();
    plain->setServerURLAndAppName(QStringLiteral("http://127.0.0.1:%1").arg(port_), "a");
    QByteArray reply;
    EXPECT_EQ(plain->sendRequest(QStringLiteral("http://127.0.0.1:%1/api/v1/projects/").arg(port_), 0, {}, {}, reply),
              AssembleApiHandler::kRefusedAddressCode);
    EXPECT_TRUE(requests().empty());
}

TEST_F(LoopbackService, ListsRoundIdsAndAStallTimesOut)
{
    auto api = client();
    api->authenticate();
    std::vector<AssembleProject> projects;
    ASSERT_TRUE(api->getProjects(projects));
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0].id, 3);
    EXPECT_EQ(projects[1].id, -3);
    EXPECT_EQ(projects[2].id, 0);
    EXPECT_EQ(requests().back()["headers"].toObject()["Cookie"].toString(), "Bearer=t");
    std::vector<AssembleModel> models;
    ASSERT_TRUE(api->getModels(7, models));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].activeVersionId, 12);

    api->setTimeouts(500, 500);
    QByteArray reply;
    EXPECT_EQ(api->sendRequest(base_ + "/stall", 0, {}, {}, reply), AssembleApiHandler::kTimeoutCode);

    // A reply past its bound is dropped, not held: the design geometry has
    // a bound of its own.
    api->setTimeouts(20000, 20000);
    writeGeometry(std::string(100000, 'g'));
    const QString geometry = base_ + "/api/v1/versions/12/geometry/agz/stream/uncompressed";
    EXPECT_EQ(api->sendRequest(geometry, 0, {}, {}, reply, 99999), AssembleApiHandler::kReplyTooLargeCode);
    EXPECT_EQ(api->sendRequest(geometry, 0, {}, {}, reply, 100000), 0);
    EXPECT_EQ(reply.size(), 100000);
}

namespace {

// The process's resident size in bytes under `key` ("VmRSS:", or "VmHWM:",
// its peak since the last resetResidentPeak).
double residentBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return 1024.0 * std::stod(line.substr(std::strlen(key)));
    return 0.0;
}

bool resetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

} // namespace

// A downloaded design is held once while it arrives: its bytes are taken
// from the network's buffer as they come, not copied out of it at the end
// (which held a design twice, 2 GiB for the largest one).
TEST_F(LoopbackService, ADownloadedDesignIsHeldOnceWhileItArrives)
{
    if (testsupport::kSanitizerAllocator || testsupport::kThreadChecker)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory resident";
    constexpr std::size_t kBytes = 128u << 20;
    writeGeometry(std::string(kBytes, 'g'));
    auto api = client();
    api->authenticate();
    QByteArray data;
    ASSERT_TRUE(resetResidentPeak()) << "the resident peak cannot be reset here";
    const double before = residentBytes("VmRSS:");
    ASSERT_TRUE(api->getModelData(12, data));
    const double peak = residentBytes("VmHWM:") - before;
    ASSERT_EQ(static_cast<std::size_t>(data.size()), kBytes);
    EXPECT_LT(peak, 1.5 * kBytes) << "a download of " << kBytes << " bytes raised the resident size by " << peak;
}

TEST_F(LoopbackService, UploadSendsOnePartAndStopsOnlyOnAStall)
{
    auto api = client();
    api->authenticate();
    const std::string file = dir_.file("site.e57");
    std::ofstream(file, std::ios::binary) << std::string(3 * 1024 * 1024, 'x');
    ASSERT_TRUE(api->uploadHVFileToAssemble(QString::fromStdString(file), 7));
    const QJsonObject upload = requests().back();
    EXPECT_EQ(upload["path"].toString(), "/api/v1/pointclouds/projects/7/e57/Meter");
    EXPECT_EQ(upload["headers"].toObject()["Authorization"].toString(), "Bearer t");
    EXPECT_NE(upload["body"].toString().indexOf(R"(form-data; name="file"; filename="site.e57")"), -1);
    EXPECT_EQ(api->progress(), 0.0f);

    // A slow reader keeps the upload alive past the stall limit ...
    // (about 5 s against a 3 s limit).
    api->setTimeouts(20000, 3000);
    std::ofstream(file, std::ios::binary) << std::string(16 * 1024 * 1024, 'x');
    ASSERT_TRUE(api->uploadHVFileToAssemble(QString::fromStdString(file), 9));
    // ... a peer that reads nothing does not.
    std::ofstream(file, std::ios::binary) << std::string(32 * 1024 * 1024, 'x');
    testsupport::ProcessLogCapture log;
    EXPECT_FALSE(api->uploadHVFileToAssemble(QString::fromStdString(file), 8));
    EXPECT_TRUE(log.contains("Assemble upload timeout."));
    EXPECT_FALSE(api->uploadHVFileToAssemble(QString::fromStdString(dir_.file("missing.e57")), 7));
}

// The workflow publishes on its worker thread while the interface thread
// runs its events: the upload's stall limit holds there too, and a slow
// reader still keeps the upload alive.
TEST_F(LoopbackService, AnUploadOnAWorkerThreadKeepsItsStallLimit)
{
    auto api = client();
    api->authenticate();
    api->setTimeouts(20000, 3000);
    const std::string file = dir_.file("site.e57");
    const auto uploadOnWorker = [&](int project) {
        std::atomic<int> result{-1};
        std::thread worker([&] { result = api->uploadHVFileToAssemble(QString::fromStdString(file), project) ? 1 : 0; });
        designtest::waitFor([&] { return result.load() != -1; }, 30000);
        worker.join();
        return result.load() == 1;
    };
    std::ofstream(file, std::ios::binary) << std::string(32 * 1024 * 1024, 'x');
    testsupport::ProcessLogCapture log;
    EXPECT_FALSE(uploadOnWorker(8));
    EXPECT_TRUE(log.contains("Assemble upload timeout.")) << "a stalled upload ended otherwise";
    std::ofstream(file, std::ios::binary) << std::string(16 * 1024 * 1024, 'x');
    EXPECT_TRUE(uploadOnWorker(9)) << "the upload timed out while the peer was reading";
}

// --- the geometry stream

namespace {

DesignCompareSceneData designWithOneTriangle()
{
    DesignCompareSceneData design;
    PrimitiveDetectionResult mesh;
    mesh.vertices = {5, 5, 5, 6, 5, 5, 5, 6, 5};
    mesh.faceIndices = {0, 1, 2};
    design.setDesignMesh(std::move(mesh));
    return design;
}

} // namespace

TEST(DesignGeometryStream, InstancesAreCopiedScaledAndCentred)
{
    std::istringstream in(designtest::twoInstanceStream());
    DesignCompareSceneData design;
    ASSERT_TRUE(AssembleApiHandler::loadAssembleDesignData(in, design));
    ASSERT_EQ(design.designMesh().faceIndices.size(), 6u);
    ASSERT_EQ(design.designMesh().vertexCount(), 6u); // faceted: one vertex per corner
    // Before centring the copies span x from 0 to 2 feet and y from 0 to 1.
    ASSERT_TRUE(design.designOffset);
    EXPECT_NEAR((*design.designOffset)[0], -304.8, 1e-3);
    EXPECT_NEAR((*design.designOffset)[1], -152.4, 1e-3);
    // The second copy's first corner: 304.8 further along x.
    EXPECT_NEAR(design.designMesh().vertices[9] - design.designMesh().vertices[0], 304.8f, 1e-3);
    EXPECT_NEAR((*design.designMesh().boxMin)[0], -304.8f, 1e-3);
    EXPECT_NEAR((*design.designMesh().boxMax)[0], 304.8f, 1e-3);
}

// Instances repeat their object: streams of about a megabyte that would
// make designs of more than eight million triangles or vertices are refused
// before the design is built, with the reason, and the design data keep
// their design. One within the bound is read.
TEST(AssembleDesignStream, InstancesPastTheDesignBoundAreRefusedBeforeTheyAreBuilt)
{
    const struct {
        const char* what;
        std::string stream;
        bool read;
    } cases[] = {
        {"81 instances of 100,000 triangles", designtest::repeatedObjectStream(3, 100000, 81), false},
        {"81 instances of 100,000 vertices", designtest::repeatedObjectStream(100000, 1, 81), false},
        {"40 instances of 1,000 triangles", designtest::repeatedObjectStream(3, 1000, 40), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.stream.size(), 1300000u);
        testsupport::ProcessLogCapture log;
        std::istringstream in(c.stream);
        std::string problem;
        const std::optional<LoadedDesign> read = AssembleApiHandler::readAssembleDesign(in, &problem);
        ASSERT_EQ(read.has_value(), c.read) << problem;
        if (read) {
            EXPECT_EQ(read->mesh.faceIndices.size(), 3u * 40 * 1000);
            continue;
        }
        EXPECT_NE(problem.find("more than 8000000 triangles or 8000000 vertices"), std::string::npos) << problem;
        EXPECT_TRUE(log.contains(problem));
        DesignCompareSceneData design = designWithOneTriangle();
        std::istringstream again(c.stream);
        EXPECT_FALSE(AssembleApiHandler::loadAssembleDesignData(again, design));
        EXPECT_EQ(design.designMesh().vertexCount(), 3u);
    }
}

namespace {

// A design stream of `size` bytes, `head` and then zeros, made as they are
// read: a large stream without the memory it takes, which tells how far it
// was read.
class LargeDesignStream : public std::streambuf {
public:
    LargeDesignStream(std::string head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
    // The bytes handed to the reader so far.
    std::uint64_t handedOut() const { return end_; }

protected:
    int_type underflow() override
    {
        if (end_ >= size_)
            return traits_type::eof();
        char* chunk = zeros_.data();
        std::uint64_t bytes = std::min<std::uint64_t>(zeros_.size(), size_ - end_);
        if (end_ < head_.size()) {
            chunk = head_.data() + end_;
            bytes = head_.size() - end_;
        }
        setg(chunk, chunk, chunk + bytes);
        end_ += bytes;
        return traits_type::to_int_type(*chunk);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override
    {
        const auto current = static_cast<off_type>(end_) - (egptr() - gptr());
        const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? current
                                                                                          : static_cast<off_type>(size_);
        return seekpos(pos_type(base + offset), which);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        if (off_type(position) < 0 || static_cast<std::uint64_t>(off_type(position)) > size_)
            return pos_type(off_type(-1));
        end_ = static_cast<std::uint64_t>(off_type(position));
        setg(nullptr, nullptr, nullptr);
        return position;
    }

private:
    std::string head_;
    std::uint64_t size_;
    std::uint64_t end_ = 0;
    std::vector<char> zeros_ = std::vector<char>(1 << 16, '\0');
};

// The start of an object of one item: three vertices and a group of
// `indices` indices (the zeros after the head name the first vertex), or
// `vertices` vertices whose coordinates follow as zeros.
designtest::StreamWriter& putLargeItem(designtest::StreamWriter& w, std::int32_t vertices, std::int32_t indices)
{
    w.put<std::int32_t>(1).put<std::uint8_t>(0).put<std::int32_t>(vertices);
    if (vertices == 3) {
        for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
            w.put(v);
        w.put<std::int32_t>(1).put<std::uint32_t>(0xff0000ff).put<std::int32_t>(indices);
    }
    return w;
}

} // namespace

// A stream whose one object is larger than a design may be (400 MB would
// take 33 million triangles) is refused on the counts of its item, before
// its vertices or triangles are read: the budget of each index group is
// what the objects before left.
TEST(AssembleDesignStream, AnObjectPastTheDesignBoundIsRefusedBeforeItsTrianglesAreRead)
{
    constexpr std::int32_t kTrianglesPastTheBound = 8'000'001;
    designtest::StreamWriter manyTriangles;
    putLargeItem(manyTriangles.put<std::int32_t>(1), 3, 3 * kTrianglesPastTheBound);
    designtest::StreamWriter manyVertices;
    putLargeItem(manyVertices.put<std::int32_t>(1), kTrianglesPastTheBound, 0);
    // A first object of one triangle placed once; the second's group would
    // take the whole bound.
    designtest::StreamWriter afterAnother;
    putLargeItem(afterAnother.put<std::int32_t>(2), 3, 3).put<std::uint32_t>(0).put<std::uint32_t>(1).put<std::uint32_t>(2);
    afterAnother.put<std::int32_t>(1).put<std::uint64_t>(0).put<std::uint64_t>(0).put<std::uint8_t>(0);
    putLargeItem(afterAnother, 3, 3 * 8'000'000);
    const struct {
        const char* what;
        std::string head;
    } cases[] = {
        {"a group of 8,000,001 triangles", manyTriangles.bytes},
        {"an item of 8,000,001 vertices", manyVertices.bytes},
        {"a group of 8,000,000 triangles after one", afterAnother.bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LargeDesignStream bytes(c.head, c.head.size() + 12ull * kTrianglesPastTheBound + 64);
        std::istream in(&bytes);
        testsupport::ProcessLogCapture log;
        std::string problem;
        EXPECT_FALSE(AssembleApiHandler::readAssembleDesign(in, &problem).has_value());
        EXPECT_NE(problem.find("more than 8000000 triangles or 8000000 vertices"), std::string::npos) << problem;
        EXPECT_TRUE(log.contains(problem));
        EXPECT_LT(bytes.handedOut(), 1u << 20) << "the object was read before it was refused";
    }
}

TEST(DesignGeometryStream, DamagedStreamsNeverReplaceTheDesign)
{
    const std::string whole = designtest::twoInstanceStream();
    {
        testsupport::ProcessLogCapture log;
        DesignCompareSceneData design = designWithOneTriangle();
        std::istringstream in(whole.substr(0, whole.size() - 5));
        EXPECT_FALSE(AssembleApiHandler::loadAssembleDesignData(in, design));
        EXPECT_TRUE(log.contains("Error loading Assemble Design: Stream invalid at end."));
        EXPECT_EQ(design.designMesh().vertexCount(), 3u);
    }
    // Every cut, every flipped byte and huge or negative counts in each
    // count position: never a crash, never half a design.
    std::vector<std::string> damaged;
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        damaged.push_back(whole.substr(0, cut));
    for (std::size_t at = 0; at < whole.size(); ++at)
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string copy = whole;
            copy[at] = static_cast<char>(copy[at] ^ flip);
            damaged.push_back(copy);
        }
    for (std::size_t at : {0u, 4u, 9u, 49u, 57u, 73u})
        for (std::int32_t count : {-1, -2147483647 - 1, 2147483647, 0x10000000}) {
            std::string copy = whole;
            std::memcpy(&copy[at], &count, 4);
            damaged.push_back(copy);
        }
    for (const std::string& bytes : damaged) {
        DesignCompareSceneData design = designWithOneTriangle();
        std::istringstream in(bytes);
        if (!AssembleApiHandler::loadAssembleDesignData(in, design)) {
            EXPECT_EQ(design.designMesh().vertexCount(), 3u);
            EXPECT_FALSE(design.designOffset);
        } else {
            EXPECT_EQ(design.designMesh().faceIndices.size() % 3, 0u);
            for (std::uint32_t index : design.designMesh().faceIndices)
                EXPECT_LT(index, design.designMesh().vertexCount());
        }
    }
}
