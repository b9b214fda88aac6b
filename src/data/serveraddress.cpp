#include "data/serveraddress.h"

#include <QRegularExpression>
#include <libpq-fe.h>

namespace lichuan::server {

namespace {

// Parameters the program decides itself; a value written in the line for one of them is replaced.
bool setByProgram(const QByteArray& keyword) {
    for (const char* own :
         {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
          "tcp_user_timeout", "client_encoding", "application_name", "password", "passfile"}) {
        if (keyword == own)
            return true;
    }
    return false;
}

} // namespace

bool isServerAddress(const QString& line) {
    return line.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           line.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString displayAddress(const QString& address) {
    QString shown = address;
    // postgresql://user:secret@host → postgresql://user@host
    static const QRegularExpression password(QStringLiteral("^(postgres(?:ql)?://[^:/@]*):[^@/]*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    shown.replace(password, QStringLiteral("\\1@"));
    static const QRegularExpression parameter(QStringLiteral("([?&]password=)[^&]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    shown.replace(parameter, QStringLiteral("\\1***"));
    return shown;
}

Options connectionOptions(const QString& address, const QString& station) {
    Options options;
    if (!isServerAddress(address)) {
        options.error = QStringLiteral("不是数据库服务器地址：%1").arg(address);
        return options;
    }
    char* message = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(address.toUtf8().constData(), &message);
    if (!parsed) {
        options.error = QString::fromUtf8(message ? message : "invalid address").trimmed();
        PQfreemem(message);
        return options;
    }
    for (PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (!option->val || !*option->val)
            continue;
        const QByteArray keyword(option->keyword);
        if (!setByProgram(keyword))
            options.values.emplace_back(keyword, QByteArray(option->val));
    }
    PQconninfoFree(parsed);
    // The server shows only printable ASCII of this name.
    QByteArray name = "lichuan";
    if (!station.trimmed().isEmpty())
        name += " " + station.trimmed().toUtf8().toPercentEncoding(" -_.").left(48);
    for (const auto& [keyword, value] : std::initializer_list<std::pair<const char*, QByteArray>>{
             {"connect_timeout", QByteArray::number(kConnectTimeoutSeconds)},
             {"keepalives", "1"},
             {"keepalives_idle", "10"},
             {"keepalives_interval", "3"},
             {"keepalives_count", "3"},
             {"tcp_user_timeout", "15000"},
             {"client_encoding", "UTF8"},
             {"application_name", name},
         })
        options.values.emplace_back(QByteArray(keyword), value);
    return options;
}

} // namespace lichuan::server
