/*
 * Runs a local HTTPS server that answers speech, Gemini and chat requests with responses chosen by
 * a test. Bytes arriving on a connection are cut into requests, matched to an endpoint, recorded
 * if wanted, and answered from a queue, then a handler, and otherwise with a test failure and a
 * 404. A response can also carry a fault or a delay, during which its connection takes no further
 * request. Everything runs on the Qt event loop, so a test has to keep that loop turning. The JSON
 * builders at the end supply bodies shaped like the services' answers.
 */
#include "tests/support/fake_google_services.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "tests/support/test_tls.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace quorlin::test {

// --- RecordedRequest ----------------------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    // The first match wins when a header is repeated. A missing header and an empty one both give
    // an empty result; hasHeader tells them apart.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString RecordedRequest::queryValue(const QString& name) const
{
    // Percent escapes are fully decoded, so "a%2Fb" comes back as "a/b". A missing name gives an
    // empty string.
    return QUrlQuery(QString::fromLatin1(query)).queryItemValue(name, QUrl::FullyDecoded);
}

// The ordered type keeps keys in the order they were sent, so tests can check that order. A body
// that is not JSON makes the parser throw.
nlohmann::ordered_json RecordedRequest::json() const
{
    return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd());
}

// --- FakeResponse -------------------------------------------------------------------

FakeResponse FakeResponse::json(const nlohmann::json& body, int status)
{
    const std::string text = body.dump();
    return raw(status, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

FakeResponse FakeResponse::raw(int status, QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

// An HTML body under an error status, for clients that would otherwise try to read every error as
// JSON.
FakeResponse FakeResponse::htmlErrorPage(int status)
{
    const QByteArray code = QByteArray::number(status);
    return raw(status,
               "<!DOCTYPE html>\n<html lang=en>\n<meta charset=utf-8>\n<title>Error " + code
                   + " (Server Error)!!1</title>\n<p><b>" + code
                   + ".</b> <ins>That's an error.</ins>\n<p>The server encountered an error. "
                     "Please try again later.</p>\n</html>\n",
               "text/html; charset=UTF-8");
}

FakeResponse FakeResponse::stallBeforeHeaders()
{
    FakeResponse response;
    response.fault = FakeFault::StallBeforeHeaders;
    return response;
}

FakeResponse FakeResponse::dropAfterRequest()
{
    FakeResponse response;
    response.fault = FakeFault::DropAfterRequest;
    return response;
}

FakeResponse FakeResponse::slowly(int pieces, std::chrono::milliseconds interval) const
{
    FakeResponse response = *this;
    response.fault = FakeFault::SlowBody;
    // At least one piece, because send divides the body size by this number.
    response.slowPieces = std::max(1, pieces);
    response.slowPieceInterval = interval;
    return response;
}

FakeResponse FakeResponse::resetMidBody() const
{
    FakeResponse response = *this;
    response.fault = FakeFault::ResetMidBody;
    return response;
}

// Works on a copy and leaves the fault in place, so a delay can be combined with a slow or broken
// answer. Only the clock's address is kept, so the clock must outlive the response.
FakeResponse FakeResponse::after(Clock& clock, std::chrono::milliseconds thinkingTime) const
{
    FakeResponse response = *this;
    response.thinking = thinkingTime;
    response.thinkingClock = &clock;
    return response;
}

// --- FakeGoogleServices -------------------------------------------------------------

class FakeGoogleServices::Listener final : public QTcpServer {
public:
    // Receives the bare descriptor, which lets accept choose between a plain and a TLS socket
    // before any socket exists.
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

// State of one client connection, held in the map under its own address. Callbacks capture that
// address, which stays valid until closeLater's erase because the object is on the heap. The
// timers are declared after the socket and so are destroyed before it.
struct FakeGoogleServices::Connection {
    std::unique_ptr<QTcpSocket> socket; // a QSslSocket, or a plain one while handshakes stall
    QByteArray buffer;
    std::unique_ptr<QTimer> timer;   // paces a slow body or a reset
    std::unique_ptr<Timer> thinking; // holds an answer for the service's thinking time
    std::unique_ptr<QTimer> idle;    // closes the connection once no request came for a while
    bool answering = false;          // a stalled, slow or broken answer owns the connection
    bool encrypted = false;          // the TLS handshake has finished
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray responseHead(const FakeResponse& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // The length is that of the whole body even when a fault sends only part of it, which is how a
    // client can tell that a body was cut short.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    return head;
}

// Expects the path without its query. Only POST can match; anything else gives no endpoint and is
// treated as unexpected.
std::optional<FakeEndpoint> endpointFor(const QByteArray& method, const QByteArray& path)
{
    if (method != "POST")
        return std::nullopt;
    if (path == "/v1/speech:recognize")
        return FakeEndpoint::SpeechRecognize;
    // Exactly one model segment, without slash or colon:
    // "/v1beta/models/gemini-2.5-flash:generateContent" matches, a deeper path does not.
    static const QRegularExpression generate(QStringLiteral("^/v1beta/models/[^/:]+:generateContent$"));
    if (generate.match(QString::fromLatin1(path)).hasMatch())
        return FakeEndpoint::GeminiGenerateContent;
    if (path == "/v1beta/interactions")
        return FakeEndpoint::GeminiInteractions;
    // Compares only the ending, so a chat service may sit under any base path.
    if (path.endsWith("/chat/completions"))
        return FakeEndpoint::ChatCompletions;
    return std::nullopt;
}

// A TCP reset instead of an orderly close: the peer sees the connection break.
void resetConnection(QTcpSocket& socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor >= 0) {
        // Lingering switched on with zero seconds makes the close discard unsent data and send a
        // reset. It has to be set before abort closes the socket.
        linger hard{1, 0};
#ifdef Q_OS_WIN
        ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                     sizeof hard);
#else
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
    }
    socket.abort();
}

} // namespace

FakeGoogleServices::FakeGoogleServices() : FakeGoogleServices(Options{}) {}

FakeGoogleServices::FakeGoogleServices(Options options)
    : options_(std::move(options)), listener_(std::make_unique<Listener>())
{
    if (!options_.tls)
        options_.tls = serverTlsConfiguration(ServerIdentity::Trusted);
    // Offered like Google's front ends do, so that a client taking HTTP/2 is caught.
    options_.tls->setAllowedNextProtocols(
        {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    listener_->onIncoming = [this](qintptr descriptor) { accept(descriptor); };
}

FakeGoogleServices::~FakeGoogleServices()
{
    // Connections are dropped while the listener object still exists: destroying an open socket
    // can emit disconnected, and closeLater then uses the listener as its timer's context.
    listener_->close();
    connections_.clear();
}

// With a TLS front, the listener opens first because the front forwards to its port. Clients then
// connect to the front's port, and a port of 0 means that the front could not open.
bool FakeGoogleServices::listen()
{
    if (!listener_->listen(options_.address, options_.port))
        return false;
    if (TlsFront::wanted()) {
        front_ = std::make_unique<TlsFront>();
        frontPort_ = front_->open(listener_->serverPort(), identityOf(*options_.tls), true);
        return frontPort_ != 0;
    }
    return true;
}

QString FakeGoogleServices::errorString() const
{
    return front_ ? front_->errorString() : listener_->errorString();
}

quint16 FakeGoogleServices::port() const
{
    return front_ ? frontPort_ : listener_->serverPort();
}

QUrl FakeGoogleServices::origin() const
{
    QHostAddress host = listener_->serverAddress();
    // A wildcard address can be listened on but is no address to connect to, so the loopback
    // address of the same family takes its place.
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress(QHostAddress::LocalHost);
    else if (host == QHostAddress::AnyIPv6)
        host = QHostAddress(QHostAddress::LocalHostIPv6);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host.toString());
    url.setPort(port());
    return url;
}

void FakeGoogleServices::enqueue(FakeEndpoint endpoint, FakeResponse response)
{
    queued_[endpoint].push_back(std::move(response));
}

// Unlike a queued response, a handler is not used up. It answers whenever the endpoint's queue is
// empty, so a test can queue a few special answers ahead of a general one.
void FakeGoogleServices::setHandler(FakeEndpoint endpoint, Handler handler)
{
    handlers_[endpoint] = std::move(handler);
}

void FakeGoogleServices::setUnexpectedHandler(Handler handler)
{
    unexpectedHandler_ = std::move(handler);
}

// Read when a connection is accepted, so connections that are already open keep working.
void FakeGoogleServices::setStallHandshakes(bool stall)
{
    stallHandshakes_ = stall;
    if (front_)
        front_->setStallHandshakes(stall);
}

const std::vector<RecordedRequest>& FakeGoogleServices::requests() const
{
    return requests_;
}

std::vector<RecordedRequest> FakeGoogleServices::requestsTo(FakeEndpoint endpoint) const
{
    std::vector<RecordedRequest> matching;
    for (const auto& request : requests_) {
        if (request.endpoint == endpoint)
            matching.push_back(request);
    }
    return matching;
}

int FakeGoogleServices::connectionCount() const
{
    return connectionCount_;
}

// Counts map entries, so a finished connection is still included until the event loop has run its
// pending erase.
int FakeGoogleServices::openConnectionCount() const
{
    return static_cast<int>(connections_.size());
}

int FakeGoogleServices::encryptedConnectionCount() const
{
    return static_cast<int>(
        std::ranges::count_if(connections_, [](const auto& entry) { return entry.second->encrypted; }));
}

void FakeGoogleServices::closeIdleConnections()
{
    for (auto& [raw, connection] : connections_)
        closeIfIdle(*connection);
}

bool FakeGoogleServices::closeIfIdle(Connection& connection)
{
    // An answer in progress, a partly received request or a closed socket all rule out the close.
    // Otherwise only the sending side is shut: the client sees the end of the stream, and the
    // entry stays until the socket reports its disconnect. Nothing is erased here, so
    // closeIdleConnections can call this while walking the map.
    if (connection.answering || !connection.buffer.isEmpty() || connection.socket->socketDescriptor() < 0)
        return false;
#ifdef Q_OS_WIN
    ::shutdown(static_cast<SOCKET>(connection.socket->socketDescriptor()), SD_SEND);
#else
    ::shutdown(static_cast<int>(connection.socket->socketDescriptor()), SHUT_WR);
#endif
    return true;
}

void FakeGoogleServices::setCloseIdleAfter(std::chrono::milliseconds idle)
{
    closeIdleAfter_ = idle;
}

qint64 FakeGoogleServices::receivedByteCount() const
{
    return receivedBytes_;
}

int FakeGoogleServices::unexpectedRequestCount() const
{
    return unexpected_;
}

void FakeGoogleServices::accept(qintptr descriptor)
{
    // Counted before anything can fail or stall, so the number covers every connection that
    // reached this listener, with or without a handshake.
    ++connectionCount_;
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();

    if (stallHandshakes_) {
        // Hold the connection open and never read the client's hello.
        connection->socket = std::make_unique<QTcpSocket>();
        connection->socket->setSocketDescriptor(descriptor);
        QObject::connect(connection->socket.get(), &QAbstractSocket::disconnected, connection->socket.get(),
                         [this, raw] { closeLater(*raw); });
        connections_.emplace(raw, std::move(connection));
        return;
    }

    // Behind a TLS front the handshake has finished before the connection arrives here.
    std::unique_ptr<QTcpSocket> socket;
    if (front_)
        socket = std::make_unique<QTcpSocket>();
    else
        socket = std::make_unique<QSslSocket>();
    // Null for the plain socket used behind a front, which is how the code below tells the two
    // cases apart.
    QSslSocket* tls = qobject_cast<QSslSocket*>(socket.get());
    if (tls)
        tls->setSslConfiguration(*options_.tls);
    if (!socket->setSocketDescriptor(descriptor))
        return;
    // Sends small writes at once, so the pieces of a slow body are not held back and merged.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QTcpSocket* plain = socket.get();
    QObject::connect(plain, &QIODevice::readyRead, plain, [this, raw] { readRequests(*raw); });
    QObject::connect(plain, &QAbstractSocket::disconnected, plain, [this, raw] { closeLater(*raw); });
    QObject::connect(plain, &QAbstractSocket::errorOccurred, plain, [this, raw] { closeLater(*raw); });
    // True from the start behind a front; for a TLS socket it turns true only when the encrypted
    // signal arrives.
    connection->encrypted = front_ != nullptr;
    if (!tls) {
        connection->socket = std::move(socket);
        connections_.emplace(raw, std::move(connection));
        startIdleTimer(*raw);
        return;
    }
    QObject::connect(tls, &QSslSocket::encrypted, tls, [tls, raw] {
        raw->encrypted = true;
        if (tls->sslConfiguration().nextNegotiatedProtocol() == QSslConfiguration::ALPNProtocolHTTP2) {
            ADD_FAILURE() << "A client chose HTTP/2, which the program never offers";
            tls->abort();
        }
    });
    connection->socket = std::move(socket);
    // The map owns the connection before the handshake starts, so a signal raised by the handshake
    // finds it in place.
    connections_.emplace(raw, std::move(connection));
    startIdleTimer(*raw);
    tls->startServerEncryption();
}

void FakeGoogleServices::startIdleTimer(Connection& connection)
{
    if (closeIdleAfter_.count() <= 0)
        return;
    // Restarted by every request; an answer still being given puts the close off.
    connection.idle = std::make_unique<QTimer>();
    // The timer repeats on purpose. If closeIfIdle refuses because an answer is under way, the
    // next timeout tries again, and only a successful close stops it.
    connection.idle->setInterval(closeIdleAfter_);
    QTimer* idle = connection.idle.get();
    Connection* raw = &connection;
    QObject::connect(idle, &QTimer::timeout, idle, [raw, idle] {
        if (closeIfIdle(*raw))
            idle->stop();
    });
    idle->start();
}

// Collects bytes until whole requests are present and answers them in order. It runs on new data
// and again when a delayed or slow answer ends, since requests may have piled up in the buffer
// meanwhile.
void FakeGoogleServices::readRequests(Connection& connection)
{
    const QByteArray received = connection.socket->readAll();
    receivedBytes_ += received.size();
    if (connection.idle && !received.isEmpty())
        connection.idle->start();
    connection.buffer += received;
    // Send sets this flag for an answer that takes time, which ends the loop and keeps later
    // requests waiting in the buffer.
    while (!connection.answering) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line; the trimming removes
        // it.
        const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');

        RecordedRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // "/v1/speech:recognize?key=abc" splits into the path "/v1/speech:recognize" and the query
        // "key=abc".
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 covers the blank line's bytes: a head of 100 bytes with a content length of 20
        // needs 124. Until they have all arrived, the request stays in the buffer and is parsed
        // again from its start.
        const qsizetype total = headEnd + 4 + length;
        if (connection.buffer.size() < total)
            return;
        request.body = connection.buffer.mid(headEnd + 4, length);
        // Removed before answering, so the buffer then begins with the next request, and an empty
        // buffer means nothing is pending.
        connection.buffer.remove(0, total);
        answer(connection, std::move(request));
    }
}

void FakeGoogleServices::answer(Connection& connection, RecordedRequest request)
{
    // Set before the request is stored, because requestsTo filters the record by endpoint.
    request.endpoint = endpointFor(request.method, request.path);
    if (options_.recordRequests)
        requests_.push_back(request);

    std::optional<FakeResponse> response;
    if (request.endpoint) {
        auto& queue = queued_[*request.endpoint];
        if (!queue.empty()) {
            response = std::move(queue.front());
            queue.pop_front();
        } else if (auto handler = handlers_.find(*request.endpoint); handler != handlers_.end()) {
            response = handler->second(request);
        }
    } else if (unexpectedHandler_) {
        response = unexpectedHandler_(request);
    }
    // Reached by an unknown endpoint without an unexpected handler, or a known one with neither
    // queued answer nor handler. The test fails, but the client still gets a reply and does not
    // wait for its timeout.
    if (!response) {
        ++unexpected_;
        ADD_FAILURE() << "The fake Google services got an unexpected request: " << request.method.constData() << ' '
                      << request.target.constData()
                      << (request.endpoint ? " (no response left for it)" : " (unknown endpoint)");
        response = FakeResponse::json({{"error", {{"code", 404}, {"message", "Unexpected request"}}}}, 404);
    }
    send(connection, *response);
}

void FakeGoogleServices::send(Connection& connection, const FakeResponse& response)
{
    QTcpSocket& socket = *connection.socket;
    // The delay belongs to the given clock, so a test's clock can decide when it ends. The copy
    // has its delay cleared; otherwise the second send would start waiting again.
    if (response.thinking.count() > 0 && response.thinkingClock) {
        connection.answering = true;
        FakeResponse answer = response;
        answer.thinking = {};
        Connection* raw = &connection;
        connection.thinking = response.thinkingClock->createTimer(true, [this, raw, answer] {
            // Cleared before sending, because a fault in the answer may set it again. The read
            // afterwards then handles waiting requests only if the connection is free.
            raw->answering = false;
            send(*raw, answer);
            readRequests(*raw);
        });
        connection.thinking->start(response.thinking);
        return;
    }
    switch (response.fault) {
    case FakeFault::None:
        socket.write(responseHead(response) + response.body);
        return;
    // Nothing clears the flag again, so the connection stays silent until it is closed.
    case FakeFault::StallBeforeHeaders:
        connection.answering = true;
        return;
    case FakeFault::SlowBody: {
        connection.answering = true;
        socket.write(responseHead(response));
        socket.flush();
        // Shared with the timer's callback, because the pieces must outlast this call.
        auto pieces = std::make_shared<std::deque<QByteArray>>();
        // Rounded up, so there are never more pieces than asked for: 10 bytes in 4 pieces go as 3,
        // 3, 3 and 1, while 5 bytes go as 2, 2 and 1.
        const qsizetype size = (response.body.size() + response.slowPieces - 1) / response.slowPieces;
        for (qsizetype at = 0; at < response.body.size(); at += std::max<qsizetype>(size, 1))
            pieces->push_back(response.body.mid(at, size));
        connection.timer = std::make_unique<QTimer>();
        QTimer* timer = connection.timer.get();
        Connection* raw = &connection;
        QObject::connect(timer, &QTimer::timeout, timer, [this, raw, pieces, timer] {
            if (!pieces->empty()) {
                raw->socket->write(pieces->front());
                raw->socket->flush();
                pieces->pop_front();
            }
            // Checked on the same tick as the last write, so the connection is freed without an
            // extra interval. An empty body also ends on the first tick.
            if (pieces->empty()) {
                timer->stop();
                raw->answering = false;
                readRequests(*raw);
            }
        });
        timer->start(response.slowPieceInterval);
        return;
    }
    case FakeFault::ResetMidBody: {
        connection.answering = true;
        // The head promises the full length but half the body follows, rounded down: 5 of 11
        // bytes.
        socket.write(responseHead(response) + response.body.left(response.body.size() / 2));
        socket.flush();
        // Give the client time to read what was sent, so the reset lands in the body.
        connection.timer = std::make_unique<QTimer>();
        connection.timer->setSingleShot(true);
        Connection* raw = &connection;
        QObject::connect(connection.timer.get(), &QTimer::timeout, connection.timer.get(), [this, raw] {
            resetConnection(*raw->socket);
            closeLater(*raw);
        });
        connection.timer->start(std::chrono::milliseconds(200));
        return;
    }
    case FakeFault::DropAfterRequest:
        connection.answering = true;
        socket.abort();
        closeLater(connection);
        return;
    }
}

void FakeGoogleServices::closeLater(Connection& connection)
{
    // Not inside the socket's own signal: the connection goes on the next pass of the loop.
    Connection* raw = &connection;
    // Erasing destroys the socket and timers whose callbacks may be running now, hence the delay.
    // With the listener as context, a pending erase is dropped once the listener is gone.
    QTimer::singleShot(0, listener_.get(), [this, raw] { connections_.erase(raw); });
}

// --- Shapes -------------------------------------------------------------------------

namespace google_shapes {

namespace {

// Whole seconds are written without decimals, others with three: 2.0 gives "2s" and 1.25 gives
// "1.250s".
std::string offset(double seconds)
{
    if (seconds == static_cast<double>(static_cast<long long>(seconds)))
        return std::to_string(static_cast<long long>(seconds)) + "s";
    return QString::number(seconds, 'f', 3).toStdString() + "s";
}

} // namespace

nlohmann::json error(int code, const QString& message, const QString& status)
{
    return {{"error", {{"code", code}, {"message", message.toStdString()}, {"status", status.toStdString()}}}};
}

// Builds two results: the first has the transcript and plain words, the second repeats all the
// words with their speakers. A reader that joins the words of both would see each word twice.
nlohmann::json recognizeResponse(const std::vector<Word>& words, bool speakerLabels)
{
    nlohmann::json plainWords = nlohmann::json::array();
    nlohmann::json taggedWords = nlohmann::json::array();
    QStringList transcript;
    for (const Word& word : words) {
        transcript << word.word;
        nlohmann::json plain = {
            {"startTime", offset(word.start)}, {"endTime", offset(word.end)}, {"word", word.word.toStdString()}};
        // Stored as a copy before the speaker is added, so the first list stays free of speakers.
        plainWords.push_back(plain);
        if (speakerLabels)
            plain["speakerLabel"] = std::to_string(word.speaker);
        else
            plain["speakerTag"] = word.speaker;
        taggedWords.push_back(plain);
    }
    // Takes the end of the last word, not the latest end, so the words should be given in time
    // order.
    const double end = words.empty() ? 0.0 : words.back().end;
    return {
        {"results",
         {{{"alternatives",
            {{{"transcript", transcript.join(QLatin1Char(' ')).toStdString()},
              {"confidence", 0.93},
              {"words", plainWords}}}},
           {"resultEndTime", offset(end)},
           {"languageCode", "en-us"}},
          {{"alternatives", {{{"words", taggedWords}}}}, {"resultEndTime", offset(end)}, {"languageCode", "en-us"}}}},
        {"totalBilledTime", offset(end)},
        {"requestId", "4813047359283742123"}};
}

// In these nested braces, a list made up only of pairs that start with a string becomes an object,
// and other lists become arrays. The brace levels therefore decide the shape, and removing one
// changes it.
nlohmann::json geminiText(const QString& text)
{
    return {{"candidates",
             {{{"content", {{"parts", {{{"text", text.toStdString()}}}}, {"role", "model"}}},
               {"finishReason", "STOP"},
               {"index", 0}}}},
            {"usageMetadata", {{"promptTokenCount", 52}, {"candidatesTokenCount", 9}, {"totalTokenCount", 61}}},
            {"modelVersion", "gemini-2.5-flash"}};
}

nlohmann::json chatCompletion(const QString& content)
{
    return {{"id", "chatcmpl-1"},
            {"object", "chat.completion"},
            {"model", "gpt-4o-mini"},
            {"choices",
             {{{"index", 0},
               {"message", {{"role", "assistant"}, {"content", content.toStdString()}}},
               {"finish_reason", "stop"}}}}};
}

// JSON cannot hold raw bytes, so the audio travels as Base64: the bytes 0, 1, 2 become "AAEC".
nlohmann::json interactionsAudio(const QByteArray& audio)
{
    return {
        {"id", "interaction-1"},
        {"status", "completed"},
        {"steps",
         {{{"type", "model_output"},
           {"content", {{{"type", "audio"}, {"mime_type", "audio/l16"}, {"data", audio.toBase64().toStdString()}}}}}}}};
}

} // namespace google_shapes

} // namespace quorlin::test
