// The server road seen from several stations: saves from two processes at once, the first start of two
// stations, a server restarted during work, a server that falls silent, a commit whose answer is lost, GBK
// order of texts GBK cannot encode, and the connection parameters the program sets itself. Runs against the
// test cluster.

#include "data/defaults.h"
#include "data/engine.h"
#include "data/engine_server.h"
#include "data/gbk.h"
#include "data/prescriptions.h"
#include "data/schema.h"
#include "data/serveraddress.h"
#include "data/serverdatabase.h"
#include "server/silentproxy.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <algorithm>
#include <thread>

using namespace lichuan;

namespace {

const QDate kToday(2024, 3, 1);
const QDateTime kNow(kToday, QTime(9, 0));
constexpr int kSavesPerStation = 500;

SheetRecord sheetFor(const QString& key) {
    SheetRecord sheet;
    sheet.key = key;
    sheet.fields[kName] = QStringLiteral("张三");
    sheet.fields[kSex] = QStringLiteral("男");
    sheet.fields[kAge] = QStringLiteral("35岁");
    sheet.fields[kDate] = QStringLiteral("2024-03-01");
    sheet.fields[kCaseNumber] = QStringLiteral("20240301090000");
    sheet.items = QStringLiteral("当归 10g");
    return sheet;
}

qint64 count(const Database& db, const QString& sql) {
    Statement select(db, sql);
    return select.next() ? select.integer(0) : -1;
}

// One station of the two-station test: saves its sheets one by one, as a doctor would.
int runStation(const QString& schema, const QString& suffix) {
    auto db = Database::connect(test::testServer(), schema);
    if (!db)
        return 2;
    for (int i = 0; i < kSavesPerStation; ++i) {
        const QString key = QStringLiteral("20240301%1%2").arg(i, 6, 10, QLatin1Char('0')).arg(suffix);
        if (!savePrescription(*db, sheetFor(key), true, kToday).saved)
            return 1;
    }
    return 0;
}

void cluster(const char* action) {
    QProcess script;
    script.start(QStringLiteral("sh"),
                 {qEnvironmentVariable("LICHUAN_CLUSTER_SCRIPT"), QString::fromLatin1(action),
                  qEnvironmentVariable("LICHUAN_TEST_CLUSTER")});
    QVERIFY(script.waitForFinished(60000));
    QCOMPARE(script.exitCode(), 0);
}

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void twoStationsSavingAtOnceStoreEverySheetOnce();
    void twoStationsStartingAtOnceWriteTheTablesOnce();
    void aRestartedServerIsReconnectedAndNothingIsStoredTwice();
    void aLostCommitAnswerIsSettled();
    void aSilentServerHoldsNoCallLong();
    void anUnreachableServerAnswersAtOnce();
    void gbkOrderOnTheServerIsTheProgramsOrder();
    void textWithNulIsRefusedWhole();
    void connectionParametersAreTheProgramsOwn();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    QString schema_;
};

void TestServer::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    const QString path = dir_->filePath(QStringLiteral("数据库.dat"));
    db_ = test::createDatabase(path);
    QVERIFY(db_);
    schema_ = test::schemaFor(path);
    QCOMPARE(prepareServerDatabase(*db_, kNow), QString());
}

void TestServer::twoStationsSavingAtOnceStoreEverySheetOnce() {
    QProcess first;
    QProcess second;
    const QString self = QCoreApplication::applicationFilePath();
    first.start(self, {QStringLiteral("--station"), schema_, QStringLiteral("A")});
    second.start(self, {QStringLiteral("--station"), schema_, QStringLiteral("B")});
    QVERIFY(first.waitForFinished(240000));
    QVERIFY(second.waitForFinished(240000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [档案]")), 2 * kSavesPerStation);
    QCOMPARE(count(*db_, QStringLiteral("select count(distinct [序号]) from [档案]")), 2 * kSavesPerStation);
    // Both stations saved the same patient: one row.
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [患者信息]")), 1);
}

void TestServer::twoStationsStartingAtOnceWriteTheTablesOnce() {
    const QString schema = test::schemaFor(dir_->filePath(QStringLiteral("second/数据库.dat")));
    test::createDatabase(dir_->filePath(QStringLiteral("second/数据库.dat"))); // the empty schema
    QString results[2];
    std::thread stations[2];
    for (int i = 0; i < 2; ++i) {
        stations[i] = std::thread([&, i] {
            auto db = Database::connect(test::testServer(), schema);
            results[i] = db ? prepareServerDatabase(*db, kNow) : QStringLiteral("no connection");
        });
    }
    for (auto& station : stations)
        station.join();
    QCOMPARE(results[0], QString());
    QCOMPARE(results[1], QString());
    auto db = Database::connect(test::testServer(), schema);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from [设置]")), 1);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from [地址]")),
             count(*db_, QStringLiteral("select count(*) from [地址]")));
}

void TestServer::aRestartedServerIsReconnectedAndNothingIsStoredTwice() {
    QVERIFY(savePrescription(*db_, sheetFor(QStringLiteral("20240301090000A")), true, kToday).saved);
    cluster("restart");
    // The first save after the restart may find the connection gone; the sheet stays on screen and is
    // saved again. Within a few seconds the station is back.
    const SheetRecord sheet = sheetFor(QStringLiteral("20240301090001A"));
    QElapsedTimer waited;
    waited.start();
    bool saved = false;
    int failures = 0;
    while (!saved && waited.elapsed() < 20000) {
        const SaveOutcome outcome = savePrescription(*db_, sheet, failures == 0, kToday);
        saved = outcome.saved;
        if (!saved) {
            QVERIFY(!outcome.error.isEmpty());
            qInfo("save refused: %s", qPrintable(outcome.error));
            ++failures;
            QTest::qWait(100);
        }
    }
    QVERIFY(saved);
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [档案]")), 2);
    QVERIFY(loadPrescription(*db_, sheet.key));
}

void TestServer::aLostCommitAnswerIsSettled() {
    auto& connection = dynamic_cast<detail::ServerConnection&>(db_->connection());
    connection.loseNextCommitAnswer();
    const SaveOutcome outcome =
        savePrescription(*db_, sheetFor(QStringLiteral("20240301090000A")), true, kToday);
    // The server committed; the station learns so after reconnecting instead of reporting a failure.
    QVERIFY2(outcome.saved, qPrintable(outcome.error));
    QCOMPARE(outcome.key, QStringLiteral("20240301090000A"));
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [档案]")), 1);
    // Saved again (the doctor presses save once more): still one prescription.
    QVERIFY(savePrescription(*db_, sheetFor(QStringLiteral("20240301090000A")), false, kToday).saved);
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [档案]")), 1);
}

void TestServer::aSilentServerHoldsNoCallLong() {
    test::SilentProxy proxy(qEnvironmentVariable("LICHUAN_TEST_CLUSTER") + QStringLiteral("/.s.PGSQL.5432"));
    QVERIFY(proxy.isValid());
    QString error;
    auto db = Database::connect(
        QStringLiteral("postgresql:///lichuan_test?host=%1&user=postgres").arg(proxy.folder()), schema_,
        &error);
    QVERIFY2(db, qPrintable(error));
    QVERIFY(savePrescription(*db, sheetFor(QStringLiteral("20240301090000A")), true, kToday).saved);

    // While the server takes connections and never answers, every call is refused within the waiting
    // limit of a keystroke: through a whole connect timeout of one attempt and the pause before the next.
    proxy.goSilent();
    QElapsedTimer during;
    during.start();
    qint64 longest = 0;
    int refused = 0;
    while (during.elapsed() < (server::kConnectTimeoutSeconds + 2) * 1000) {
        QElapsedTimer call;
        call.start();
        try {
            count(*db, QStringLiteral("select count(*) from [档案]"));
        } catch (const DbError&) {
            ++refused;
        }
        longest = std::max(longest, call.elapsed());
        QTest::qWait(50);
    }
    QVERIFY(refused > 20);
    QVERIFY2(longest < 1000, qPrintable(QStringLiteral("a call waited %1 ms").arg(longest)));
    const SaveOutcome refusedSave =
        savePrescription(*db, sheetFor(QStringLiteral("20240301090001A")), true, kToday);
    QVERIFY(!refusedSave.saved);
    QVERIFY(!refusedSave.error.isEmpty());

    // Once it answers again the station is back by itself, and the refused sheet is saved once.
    proxy.answerAgain();
    QElapsedTimer after;
    after.start();
    bool saved = false;
    while (!saved && after.elapsed() < 20000) {
        saved = savePrescription(*db, sheetFor(QStringLiteral("20240301090001A")), true, kToday).saved;
        if (!saved)
            QTest::qWait(100);
    }
    QVERIFY(saved);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from [档案]")), 2);
}

void TestServer::anUnreachableServerAnswersAtOnce() {
    QElapsedTimer timer;
    timer.start();
    QString error;
    QVERIFY(!Database::connect(QStringLiteral("postgresql:///lichuan_test?host=/nonexistent"), QString(),
                               &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(timer.elapsed() < server::kConnectTimeoutSeconds * 1000 + 2000);
}

void TestServer::gbkOrderOnTheServerIsTheProgramsOrder() {
    const QStringList texts{QStringLiteral("桂枝"),
                            QStringLiteral("😀甘草"),
                            QStringLiteral("•当归"),
                            QStringLiteral("a\u00A0b"),
                            QStringLiteral("Abc"),
                            QStringLiteral("abd"),
                            QStringLiteral("€"),
                            QStringLiteral("甘草😀"),
                            QStringLiteral("甘草"),
                            QStringLiteral("阿胶"),
                            QString()};
    db_->exec(QStringLiteral("delete from [诊断]"));
    Statement insert(*db_, QStringLiteral("insert into [诊断]([名称],[序号]) values(?,?)"));
    for (int i = 0; i < texts.size(); ++i) {
        insert.reset();
        insert.bind(1, texts[i]).bind(2, QString::number(i)).run();
    }
    Statement select(*db_,
                     QStringLiteral("select [名称] from [诊断] where [序号] is not null and [序号] < 'a' "
                                    "order by [名称] collate GBK, [序号]"));
    QStringList fromServer;
    while (select.next())
        fromServer << (select.isNull(0) ? QStringLiteral("<null>") : select.text(0));
    QStringList expected = texts;
    expected.removeAll(QString());
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return gbk::compare(a, b) < 0; });
    expected.prepend(QStringLiteral("<null>"));
    QCOMPARE(fromServer.mid(0, expected.size()), expected);
}

void TestServer::textWithNulIsRefusedWhole() {
    SheetRecord sheet = sheetFor(QStringLiteral("20240301090000A"));
    sheet.items = QStringLiteral("当归") + QChar(0) + QStringLiteral("10g");
    const SaveOutcome outcome = savePrescription(*db_, sheet, true, kToday);
    QVERIFY(!outcome.saved);
    QVERIFY(!outcome.error.isEmpty());
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [档案]")), 0);
    QCOMPARE(count(*db_, QStringLiteral("select count(*) from [患者信息]")), 0);
}

void TestServer::connectionParametersAreTheProgramsOwn() {
    const server::Options options = server::connectionOptions(
        QStringLiteral("postgresql://doctor:secret@clinic-server:5433/lichuan?sslmode=verify-full&"
                       "sslrootcert=/etc/lichuan/ca.crt&connect_timeout=600&application_name=x"),
        QStringLiteral("前台"));
    QCOMPARE(options.error, QString());
    std::map<QByteArray, QByteArray> values(options.values.begin(), options.values.end());
    QCOMPARE(values["host"], QByteArray("clinic-server"));
    QCOMPARE(values["port"], QByteArray("5433"));
    QCOMPARE(values["dbname"], QByteArray("lichuan"));
    QCOMPARE(values["user"], QByteArray("doctor"));
    QCOMPARE(values["sslmode"], QByteArray("verify-full"));
    QCOMPARE(values["sslrootcert"], QByteArray("/etc/lichuan/ca.crt"));
    QVERIFY(!values.count("password")); // from ~/.pgpass only
    QCOMPARE(values["connect_timeout"], QByteArray::number(server::kConnectTimeoutSeconds));
    QCOMPARE(values["keepalives"], QByteArray("1"));
    QCOMPARE(values["client_encoding"], QByteArray("UTF8"));
    QVERIFY(values["application_name"].startsWith("lichuan "));
    QCOMPARE(server::displayAddress(QStringLiteral("postgresql://doctor:secret@clinic-server/lichuan")),
             QStringLiteral("postgresql://doctor@clinic-server/lichuan"));
    QVERIFY(!server::connectionOptions(QStringLiteral("\\\\前台电脑"), QString()).error.isEmpty());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--station")
        return runStation(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    TestServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_server.moc"
