#pragma once

// A local stand-in for Google's HTTP services (Cloud Speech-to-Text recognize, Gemini
// generateContent and interactions) and for a chat-completions endpoint, over real TLS.
// It records every request, answers from responses the test queues (or a handler), can
// inject transport faults, and fails the running test on any request it does not expect.
// Like Google's front ends it offers HTTP/2 in the TLS handshake; it speaks only HTTP/1.1
// and fails the test of a client that takes HTTP/2.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "app/core/clock.h"

class QTcpServer;

namespace quorlin::test {

class TlsFront;

enum class FakeEndpoint {
    SpeechRecognize,       // POST /v1/speech:recognize
    GeminiGenerateContent, // POST /v1beta/models/<model>:generateContent
    GeminiInteractions,    // POST /v1beta/interactions
    ChatCompletions,       // POST <any path ending in>/chat/completions
};

// One request exactly as it arrived.
struct RecordedRequest {
    std::optional<FakeEndpoint> endpoint; // empty for an unexpected path
    QByteArray method;
    QByteArray target; // the request target: path and query, still percent-encoded
    QByteArray path;
    QByteArray query;                                 // after '?', still percent-encoded; empty without one
    QList<std::pair<QByteArray, QByteArray>> headers; // in order, names as sent
    QByteArray body;

    // The first header of that name (compared without letter case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // A query value, percent-decoded; empty when absent.
    QString queryValue(const QString& name) const;
    // The body parsed as JSON (throws when it is not JSON).
    nlohmann::ordered_json json() const;
};

enum class FakeFault {
    None,
    StallBeforeHeaders, // read the request, then never answer
    SlowBody,           // headers at once, then the body in pieces spread over time
    ResetMidBody,       // headers and half of the body, then a TCP reset
    DropAfterRequest,   // read the request, then close the connection without a word
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
    QList<std::pair<QByteArray, QByteArray>> headers; // further response headers
    FakeFault fault = FakeFault::None;
    int slowPieces = 4;
    std::chrono::milliseconds slowPieceInterval{400};
    // The service's thinking time: the answer leaves once `clock` has moved this far
    // past the request's arrival (a virtual clock in tests, the real one in benchmarks).
    std::chrono::milliseconds thinking{0};
    Clock* thinkingClock = nullptr;

    static FakeResponse json(const nlohmann::json& body, int status = 200);
    static FakeResponse raw(int status, QByteArray body, QByteArray contentType = "application/json; charset=UTF-8");
    // An HTML error page like those of a front end or proxy.
    static FakeResponse htmlErrorPage(int status);
    static FakeResponse stallBeforeHeaders();
    static FakeResponse dropAfterRequest();
    FakeResponse slowly(int pieces, std::chrono::milliseconds interval) const;
    FakeResponse resetMidBody() const;
    FakeResponse after(Clock& clock, std::chrono::milliseconds thinkingTime) const;
};

class FakeGoogleServices {
public:
    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0;                     // 0: any free port
        std::optional<QSslConfiguration> tls; // empty: the trusted test server identity
        bool recordRequests = true;           // false: requests() stays empty (long runs)
    };
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    FakeGoogleServices();
    explicit FakeGoogleServices(Options options);
    ~FakeGoogleServices();
    FakeGoogleServices(const FakeGoogleServices&) = delete;
    FakeGoogleServices& operator=(const FakeGoogleServices&) = delete;

    // Starts listening; false (with errorString()) when the address cannot be bound.
    bool listen();
    QString errorString() const;
    quint16 port() const;
    // "https://127.0.0.1:<port>" (the listening address; loopback for "any").
    QUrl origin() const;

    // Responses answer the endpoint's requests in order; once they are used up the
    // handler answers; without one, a request is unexpected.
    void enqueue(FakeEndpoint endpoint, FakeResponse response);
    void setHandler(FakeEndpoint endpoint, Handler handler);
    // Answers requests no endpoint takes, instead of failing the running test.
    void setUnexpectedHandler(Handler handler);
    // While on, new connections are accepted but the TLS handshake is never answered.
    void setStallHandshakes(bool stall);

    const std::vector<RecordedRequest>& requests() const;
    std::vector<RecordedRequest> requestsTo(FakeEndpoint endpoint) const;
    int connectionCount() const;
    // Connections that are open now (the client's side included).
    int openConnectionCount() const;
    // Open connections whose TLS handshake has finished. A client that opens connections
    // ahead of its requests is done with them only then: a request it makes earlier may
    // make it open one more.
    int encryptedConnectionCount() const;
    // Ends the sending side of every connection that waits for a request, as a server
    // does with idle keep-alive connections; the connection is gone once the client closes too.
    void closeIdleConnections();
    // From now on, new connections are closed as above once no request has arrived on them
    // for `idle` (0: never), as services do with kept connections. Real time, not a Clock.
    void setCloseIdleAfter(std::chrono::milliseconds idle);
    // Bytes read from clients after decryption: requests, nothing of TLS itself.
    qint64 receivedByteCount() const;
    // Requests that failed the test: unknown paths, or no response left to give.
    int unexpectedRequestCount() const;

private:
    struct Connection;
    class Listener;

    void accept(qintptr descriptor);
    void readRequests(Connection& connection);
    void answer(Connection& connection, RecordedRequest request);
    void send(Connection& connection, const FakeResponse& response);
    void closeLater(Connection& connection);
    void startIdleTimer(Connection& connection);
    static bool closeIfIdle(Connection& connection);

    Options options_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<TlsFront> front_; // serves TLS where this process cannot
    quint16 frontPort_ = 0;
    std::map<Connection*, std::unique_ptr<Connection>> connections_;
    std::map<FakeEndpoint, std::deque<FakeResponse>> queued_;
    std::map<FakeEndpoint, Handler> handlers_;
    Handler unexpectedHandler_;
    std::vector<RecordedRequest> requests_;
    bool stallHandshakes_ = false;
    int connectionCount_ = 0;
    int unexpected_ = 0;
    std::chrono::milliseconds closeIdleAfter_{0};
    qint64 receivedBytes_ = 0;
    std::shared_ptr<bool> alive_;
};

// Bodies in the shapes the real services send.
namespace google_shapes {

// {"error": {"code", "message", "status"}} as Google's APIs send it.
nlohmann::json error(int code, const QString& message, const QString& status);

// A diarized recognize response: earlier results without speaker tags, the last one
// with every word and its integer "speakerTag" (or string "speakerLabel").
struct Word {
    QString word;
    double start;
    double end;
    int speaker;
};
nlohmann::json recognizeResponse(const std::vector<Word>& words, bool speakerLabels = false);

nlohmann::json geminiText(const QString& text);
nlohmann::json chatCompletion(const QString& content);
// Interactions text-to-speech: one "model_output" step with one "audio" element.
nlohmann::json interactionsAudio(const QByteArray& audio);

} // namespace google_shapes

} // namespace quorlin::test
