"""Plays a notary service whose every secret is known, even says them aloud, and looks for them wherever others could read:
argument lists, environments, streams, files. usage: notarysecrets.py TOOL-ROOT FOLDER
"""
import http.server, json, os, pathlib, re, subprocess, sys, threading, urllib.parse

root, folder = map(pathlib.Path, sys.argv[1:])
request_id = "2efe2717-52ef-43a5-96dc-0797e4ca1041"
secrets = {"access key": "ASIASENTINELSENTINEL", "secret key": "sEcReTkEyOfTheStorage0123456789", "session": "sEsSiOnToKeN/+=0123456789",
           "upload id": "uPlOaDiDofTheStorage0123456789", "log signature": "lOgSiGnAtUrE0123456789", "passphrase": "pAsSpHrAsEofTheKeychain",
           "password": "pAsSwOrDofAnItem"}
lock = threading.Lock()
said_by_processes = []
mode = "good"


def learn(kind, text):
    with lock:
        if text and text not in secrets.values():
            secrets[f"{kind} {len(secrets)}"] = text


def look_at_processes():
    """What everybody may read of a process, and what stands in its environment."""
    for process in pathlib.Path("/proc").glob("[0-9]*"):
        try:
            if os.readlink(process / "exe").startswith(str(root)):
                said = (process / "cmdline").read_bytes() + (process / "environ").read_bytes()
                with lock:
                    said_by_processes.append(said.decode(errors="replace"))
        except OSError:
            pass


class Service(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def handle_expect_100(self):
        return mode == "refusing" or super().handle_expect_100()

    def answer(self, status, body, type="application/json", **headers):
        body = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        for name, value in {"Content-Type": type, "Content-Length": len(body), "Connection": "close", **headers}.items():
            self.send_header(name, str(value))
        self.end_headers()
        self.wfile.write(body)

    def serve(self):
        authorization = self.headers.get("Authorization", "")
        learn("token", authorization.removeprefix("Bearer ") if authorization.startswith("Bearer ") else "")
        learn("signature", authorization.split("Signature=")[-1] if "Signature=" in authorization else "")
        look_at_processes()
        if mode != "refusing":
            left = int(self.headers.get("Content-Length", 0))
            while left > 0:
                left -= len(self.rfile.read(min(left, 1 << 20)))
        path = urllib.parse.urlsplit(self.path)
        told = f"{authorization} {self.path} {secrets['access key']} {self.headers.get('x-amz-security-token', '')}"
        if mode in ("refusing", "indiscreet"):
            return self.refuse(told)
        if mode == "bad log" and path.path.endswith("/developer_log.json"):
            return self.refuse(told)
        if path.path.startswith("/s3/"):
            return self.store(path.query, told)
        data = {"id": request_id, "type": "x"}
        if path.path.endswith("/developer_log.json"):
            return self.answer(200, {"jobId": request_id, "status": "Accepted", "issues": None})
        if path.path.endswith("/logs"):
            data["attributes"] = {"developerLogUrl": self.server.origin + "/developer_log.json?Signature="
                                  + secrets["log signature"]}
        elif self.command == "POST":
            data["attributes"] = {"awsAccessKeyId": secrets["access key"], "awsSecretAccessKey": secrets["secret key"],
                                  "awsSessionToken": secrets["session"], "bucket": "bucket", "object": "prod/AROA:1"}
        else:
            data["attributes"] = {"status": "Accepted", "name": "a.zip", "createdDate": "2026-01-02T03:04:05.678Z"}
        self.answer(200, {"data": [data] if path.path.endswith("/submissions") and self.command == "GET" else data})

    def store(self, query, told):
        if mode == "bad storage" or (mode == "bad parts" and "partNumber" in query):
            told = told.replace("&", "&amp;")
            return self.answer(403, f"<Error><Code>AccessDenied</Code><Message>No {told}</Message></Error>".encode(),
                               "application/xml")
        body = f"<R><UploadId>{secrets['upload id']}</UploadId></R>" if query.startswith("uploads") else ""
        self.answer(200, body.encode(), "application/xml", ETag='"0123456789"')

    def refuse(self, told):
        if mode == "refusing":
            self.answer(403, {"errors": [{"title": "Forbidden " + told, "detail": told}]})
        else:
            self.answer(400, (told + "\n").encode(), "text/plain")
        self.close_connection = True

    do_GET = do_POST = do_PUT = serve


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
server.origin = f"http://127.0.0.1:{server.server_port}"
threading.Thread(target=server.serve_forever, daemon=True).start()

home = folder / "home"
home.mkdir()
environment = {**os.environ, "HOME": str(home), "SEALWRIGHT_TOOLCHAIN_STATE": str(home / "state"), "TMPDIR": str(home),
               "SEALWRIGHT_NOTARY_API": server.origin + "/notary/v2", "SEALWRIGHT_WAIT_SCALE": "0.01",
               "XDG_RUNTIME_DIR": str(home / "run")}
(home / "run").mkdir(mode=0o700)
(home / "run" / "sealwright-uploads").mkdir()
os.umask(0o022)
streams = []


def tool(*words, status=None, given=""):
    run = subprocess.run([root / "usr/bin" / words[0], *map(str, words[1:])], env=environment, input=given, text=True,
                         capture_output=True, cwd=home, timeout=200)
    streams.append(run.stdout + run.stderr)
    assert status is None or run.returncode == status, (words, run.returncode, run.stdout, run.stderr)


key = folder / "AuthKey_ABCDE12345.p8"
subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key], check=True,
               capture_output=True)
for line in key.read_text().split("\n")[1:-2]:
    learn("private key", line)
tool("sealwright-keychain", "add-api-key", "item", "--issuer", "57246542-96fe-1a63-e053-0824d011072a", key, status=0)
tool("sealwright-keychain", "add-password", "other", status=0, given=secrets["password"] + "\n")
small, large = home / "small.zip", home / "large.zip"
small.write_bytes(b"PK\3\4" + bytes(5000))
with large.open("wb") as file:
    file.write(b"PK\3\4")
    file.truncate((128 << 20) + 1)
credentials = ["-u", "me", "-p", "@keychain:item"]
for mode, archives, asked in (("good", {small: 0, large: 0}, 0), ("bad storage", {small: 1, large: 1}, 0),
                              ("bad parts", {small: 0, large: 1}, 0), ("bad log", {}, 0), ("refusing", {small: 1}, 1),
                              ("indiscreet", {small: 1}, 1)):
    for archive, status in archives.items():
        tool("xcrun", "altool", "--notarize-app", "-f", archive, "--primary-bundle-id", "a.b", *credentials, status=status)
    for words in (["--notarization-info", request_id], ["--notarization-history", "0"], ["--list-providers"],
                  ["--notarization-info", request_id, "--output-format", "xml"]):
        tool("xcrun", "altool", *words, *credentials, status=asked)
tool("xcrun", "altool", "--list-providers", "-u", "me", "-p", "@keychain:other", status=1)
for words in (["set-passphrase"], ["lock"], ["unlock"]):
    tool("sealwright-keychain", *words, "--passphrase-file", "-", status=0, given=secrets["passphrase"] + "\n")
tool("sealwright-keychain", "lock", status=0)
tool("sealwright-keychain", "unlock", "--passphrase-file", "-", status=1, given=secrets["passphrase"] + "x\n")
tool("sealwright-keychain", "use-notary", f"https://me:{secrets['password']}@h/?key={secrets['passphrase']}", status=1)

tokens = sum(kind.startswith("token") for kind in secrets)
signatures = sum(kind.startswith("signature") for kind in secrets)
assert tokens >= 5 and signatures >= 5, secrets.keys()
found, files = [], 0
texts = [("a command line or an environment", text) for text in said_by_processes] + [("a stream", text) for text in streams]
for path in home.rglob("*"):
    if path.is_file() and not path.name.endswith(".zip"):
        files += 1
        texts.append((str(path.relative_to(home)), path.read_bytes().decode(errors="replace")))
        if path.is_relative_to(home / "state") and path.stat().st_mode & 0o077:
            found.append(f"others can read {path}")
for place, text in texts:
    found += [f"{kind} in {place}: {text[:300]!r}" for kind, secret in secrets.items() if secret in text]
assert len(said_by_processes) > 20 and files > 3, (len(said_by_processes), files)
for line in found:
    print(line)
print(f"{len(secrets)} secrets, {len(said_by_processes)} looks at processes, {len(streams)} runs, {files} files: {len(found)} found")
sys.exit(1 if found else 0)
