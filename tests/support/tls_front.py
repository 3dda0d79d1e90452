#!/usr/bin/env python3
"""Serves TLS in front of test fakes that cannot serve it themselves.

Under Wine, Qt's Schannel backend cannot act as a TLS server (Wine's crypt32 cannot read
the key Qt hands it), so the Windows test programs' fakes listen without TLS and ask this
Linux process to serve TLS for them, with the same test identities: the client under test
still speaks real TLS through Schannel and checks the test authority's certificates.

A fake connects to the control port and sends one line, "<plain port> <identity> <alpn>"
(identity: trusted, wrong-name or untrusted; alpn: h2 to offer HTTP/2 and HTTP/1.1 like
Google's front ends, or -), and reads back "<tls port>"; later lines "stall 1" and "stall 0" (each answered "ok")
start and end a time when new connections are held without an answer to their TLS
handshake, as the fake does itself without the front. Every TLS connection there is
passed on to 127.0.0.1:<plain port> once its handshake has finished, and ends the way the
other side ends: an orderly close as a close, a reset as a reset. The TLS port closes when
the fake closes its control connection.

    tls_front.py PORT_FILE    listens on a free loopback port and writes it to PORT_FILE
"""

import asyncio
import os
import socket
import ssl
import struct
import sys

CERTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "certs")
IDENTITIES = {"trusted": "server", "wrong-name": "wrong-name", "untrusted": "untrusted"}


def tls_context(identity, alpn):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    base = os.path.join(CERTS, IDENTITIES[identity])
    context.load_cert_chain(base + ".pem", base + ".key")
    if alpn == "h2":
        context.set_alpn_protocols(["h2", "http/1.1"])
    return context


def reset(writer):
    """Ends the connection with a TCP reset, as the fake did."""
    raw = writer.get_extra_info("socket")
    if raw is not None:
        try:
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
    writer.transport.abort()


async def carry(reader, writer, on_end):
    """Copies until the reader ends; returns how it ended: "eof" or "reset"."""
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                on_end()
                return "eof"
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError, ssl.SSLError):
        return "reset"


async def flushed(writer):
    """Waits until everything written has left for the socket, below TLS too."""
    await writer.drain()
    below = getattr(getattr(writer.transport, "_ssl_protocol", None), "_transport", None)
    while writer.transport.get_write_buffer_size() or (below and below.get_write_buffer_size()):
        await asyncio.sleep(0.005)


async def forward(client_reader, client_writer, plain_port, state):
    if state["stall"]:
        await client_reader.read()  # never answer the client's hello; hold on until it leaves
        client_writer.transport.abort()
        return
    try:
        await client_writer.start_tls(state["context"])
    except (ConnectionError, OSError, ssl.SSLError):
        client_writer.transport.abort()  # a client that refused the identity
        return
    tls = client_writer.get_extra_info("ssl_object")
    if tls is not None and tls.selected_alpn_protocol() == "h2":
        print("tls_front: a client chose HTTP/2, which the program never offers", file=sys.stderr)
        reset(client_writer)
        return
    try:
        backend_reader, backend_writer = await asyncio.open_connection("127.0.0.1", plain_port)
    except OSError:
        reset(client_writer)
        return
    backend_writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def client_ended():
        if backend_writer.can_write_eof():
            backend_writer.write_eof()

    upward = asyncio.ensure_future(carry(client_reader, backend_writer, client_ended))
    downward = asyncio.ensure_future(carry(backend_reader, client_writer, lambda: None))
    await asyncio.wait([upward, downward], return_when=asyncio.FIRST_COMPLETED)
    if not downward.done() and upward.result() == "reset":
        # The client cut the connection: so does the front towards the fake.
        downward.cancel()
        reset(backend_writer)
        client_writer.transport.abort()
        return
    if await downward == "reset":
        upward.cancel()
        reset(client_writer)
        backend_writer.close()
        return
    # The fake ended its sending side: the client sees the connection end (a TCP end, as
    # when the fake served TLS and closed), and the fake's side stays open until the
    # client has closed too, as it would without the front.
    try:
        await flushed(client_writer)
        client_writer.get_extra_info("socket").shutdown(socket.SHUT_WR)
    except (ConnectionError, OSError):
        pass
    if await upward == "reset":
        reset(backend_writer)
    else:
        backend_writer.close()
    client_writer.transport.abort()


async def control(reader, writer):
    server = None
    try:
        line = (await reader.readline()).decode().split()
        plain_port, identity, alpn = int(line[0]), line[1], line[2]
        state = {"stall": False, "context": tls_context(identity, alpn)}
        server = await asyncio.start_server(lambda r, w: forward(r, w, plain_port, state), "127.0.0.1", 0)
        port = server.sockets[0].getsockname()[1]
        writer.write(f"{port}\n".encode())
        await writer.drain()
        # Until the fake closes the control connection.
        while line := (await reader.readline()).decode().split():
            if line[0] == "stall":
                state["stall"] = line[1] == "1"
                writer.write(b"ok\n")
                await writer.drain()
    except (ValueError, IndexError, KeyError, OSError) as error:
        print(f"tls_front: bad request: {error}", file=sys.stderr)
    finally:
        if server is not None:
            server.close()
        writer.close()


async def main(port_file):
    # Handshakes a client refuses (a wrong or untrusted identity) are what some tests want.
    asyncio.get_running_loop().set_exception_handler(lambda loop, context: None)
    server = await asyncio.start_server(control, "127.0.0.1", 0)
    with open(port_file + ".part", "w") as out:
        out.write(f"{server.sockets[0].getsockname()[1]}\n")
    os.replace(port_file + ".part", port_file)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
