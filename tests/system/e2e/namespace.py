"""Runs a script in private mount, network and process namespaces in which Google's host
names resolve to 127.0.0.1 and the test certificate authority is a trusted system
authority. The program under test needs no option for this: it looks its peers up and
checks their certificates exactly as on a user's machine.

Only root can make the namespaces; `enter()` says so and the caller skips.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HOSTS = ("speech.googleapis.com", "generativelanguage.googleapis.com")
INSIDE = "QUORLIN_E2E_NAMESPACE"
CERTS = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "support", "certs"))
TEST_AUTHORITY = os.path.join(CERTS, "test-ca.pem")

# Proxies would take the program's connections out of the namespace.
PROXY_VARIABLES = ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                   "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR")


def inside():
    return os.environ.get(INSIDE) is not None


def can_enter():
    return os.geteuid() == 0 and shutil.which("unshare") is not None and shutil.which("ip") is not None


def _prepare(folder):
    with open(os.path.join(folder, "hosts"), "w") as hosts:
        hosts.write("127.0.0.1 localhost " + " ".join(HOSTS) + "\n::1 localhost\n")
    with open(os.path.join(folder, "nsswitch.conf"), "w") as nsswitch:
        nsswitch.write("hosts: files\n")
    certs = os.path.join(folder, "certs")
    shutil.copytree("/etc/ssl/certs", certs, symlinks=True)
    shutil.copy(TEST_AUTHORITY, os.path.join(certs, "quorlin-test-ca.pem"))
    digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", TEST_AUTHORITY],
                            capture_output=True, text=True, check=True).stdout.strip()
    index = 0
    while os.path.lexists(os.path.join(certs, f"{digest}.{index}")):
        index += 1
    os.symlink("quorlin-test-ca.pem", os.path.join(certs, f"{digest}.{index}"))


def enter(limit_seconds, arguments=None):
    """Runs this very script again inside the namespaces, with `arguments` instead of its own
    when given, and returns its exit code."""
    folder = tempfile.mkdtemp(prefix="quorlin-ns-")
    try:
        _prepare(folder)
        env = {k: v for k, v in os.environ.items() if k not in PROXY_VARIABLES}
        env[INSIDE] = folder
        command = ["timeout", "-k", "5", str(limit_seconds),
                   "unshare", "--mount", "--propagation", "private", "--net", "--pid", "--fork",
                   "--kill-child", "--mount-proc", sys.executable] + (arguments or sys.argv)
        return subprocess.run(command, env=env).returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def set_up():
    """Inside: loopback up, the names and the authority in place."""
    folder = os.environ[INSIDE]

    def run(*command):
        subprocess.run(command, check=True)
    run("ip", "link", "set", "lo", "up")
    # glibc's AI_ADDRCONFIG wants an address besides 127.0.0.1 before it answers for a name.
    run("ip", "addr", "add", "127.0.0.2/8", "dev", "lo")
    run("mount", "--bind", os.path.join(folder, "hosts"), "/etc/hosts")
    run("mount", "--bind", os.path.join(folder, "nsswitch.conf"), "/etc/nsswitch.conf")
    run("mount", "--bind", os.path.join(folder, "certs"), "/etc/ssl/certs")
    if os.path.isdir("/run/nscd"):
        # nscd would answer from outside the namespace.
        run("mount", "-t", "tmpfs", "tmpfs", "/run/nscd")
