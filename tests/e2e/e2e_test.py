"""The real vorn binary against the local test hub: console bytes, exit
status and the request as the hub received it, for each kind of answer."""

import os
import pty
import re
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hub"))
from hubctl import records, run_hub  # noqa: E402
from hub import ACCEPTED_BODY as PRESET_ACCEPTED_BODY  # noqa: E402
from documento_match import match  # noqa: E402

VORN = os.environ.get("VORN_BIN", os.path.join(HERE, "..", "..", "build", "cli", "vorn"))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
SAMPLES = os.path.join(REPO, "tests", "cli", "fatturapa")
EXAMPLE = os.path.join(REPO, "examples", "IT01234567890_FPR99.xml")
TYPED_EXAMPLE = os.environ.get("VORN_TYPED_EXAMPLE",
                               os.path.join(REPO, "build", "examples", "typed_invoice"))

MSG_NS = "{http://schemas.datacontract.org/2004/07/VornMirtel.FE.WebService}"
ACTION = "http://tempuri.org/IService/InviaDocumentoRaw"


def expected_text(raw):
    """The text vorn sends for a UTF-8 file: every line break as CR LF, one at the end."""
    text = raw.decode("utf-8-sig")
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return "".join(line + "\r\n" for line in lines)


def vorn_env(url, env_extra=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("SSL_CERT_FILE", "SSL_CERT_DIR", "VORN_URL")}
    env["LC_ALL"] = "C.UTF-8"
    if url is not None:
        env["VORN_URL"] = url
    env.update(env_extra or {})
    return env


def run_vorn(url, *args, env_extra=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
             input=b""):
    """Runs vorn with `input` on standard input; url None leaves VORN_URL unset."""
    return subprocess.run([VORN, *args], stdout=stdout, stderr=stderr, input=input,
                          env=vorn_env(url, env_extra), timeout=120)


def split_request(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return lines[0], headers, body


def request_field(body, name):
    el = ET.fromstring(body).find(".//" + MSG_NS + name)
    return None if el is None else (el.text or "")


class Outcomes(unittest.TestCase):
    """One submission per kind of answer."""

    def submit(self, reply, *extra):
        with run_hub(script=[reply]) as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            result = run_vorn(url, "utente", "segreta", EXAMPLE, *extra)
            return result, url, records(hub.record_dir)

    def test_accepted(self):
        result, _, recs = self.submit("accepted", "0", "1", "IT01234567890", "$1A")
        self.assertEqual(result.stdout, b"Invio effettuato correttamente\r\n")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(len(recs), 1)
        line, headers, body = split_request(recs[0].raw)
        self.assertEqual(line, "POST /Service.svc HTTP/1.1")
        self.assertEqual(headers["soapaction"], '"%s"' % ACTION)
        self.assertEqual(headers["content-type"], 'text/xml; charset="utf-8"')
        self.assertEqual(headers["user-agent"], "Vorn SOAP 1.3")
        self.assertEqual(int(headers["content-length"]), len(body))
        self.assertNotIn("accept", headers)
        self.assertNotIn("expect", headers)
        self.assertTrue(body.startswith(b'<?xml version="1.0"?>'))
        self.assertEqual(request_field(body, "FormatoSdi"), "FPR12")
        self.assertEqual(request_field(body, "InviaSdi"), "true")
        self.assertEqual(request_field(body, "CodiceTrasmittente"), "IT01234567890")
        self.assertEqual(request_field(body, "ProgressivoInvio"), "26")
        self.assertEqual(request_field(body, "Username"), "utente")
        self.assertEqual(request_field(body, "Password"), "segreta")

    def test_rejected(self):
        result, _, _ = self.submit("rejected")
        self.assertEqual(result.stdout,
                         b"Errore durante l'invio\r\n<Esito>Scartato</Esito>\r\n"
                         b"0 = 00404: Fattura duplicata\r\n"
                         b"1 = 00305: IdFiscaleIVA del cessionario non valido\r\n")
        self.assertEqual(result.returncode, 3)

    def test_failures_are_one_line_with_status_1(self):
        cases = [
            ("fault", lambda url: "ERemotableException: Credenziali non valide"),
            ("notfound", lambda url: "ESOAPHTTPException: Not Found (404) - '%s'" % url),
            ("html", lambda url: 'ESOAPHTTPException: Received content of invalid '
                                 'Content-Type setting: text/html - SOAP expects "text/xml"'),
            ("plain", lambda url: 'ESOAPHTTPException: Received content of invalid '
                                  'Content-Type setting: text/plain - SOAP expects "text/xml"'),
            ("no-content-type", lambda url: "ESOAPHTTPException: The requested header was not "
                                            "found - URL:%s - SOAPAction:%s" % (url, ACTION)),
        ]
        for reply, line in cases:
            with self.subTest(reply=reply):
                result, url, recs = self.submit(reply)
                self.assertEqual(result.stdout.decode(), line(url) + "\r\n")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(recs), 1)

    def test_unreadable_replies(self):
        for reply, cls in [("empty", "EDOMParseError"), ("drop", "ESOAPHTTPException")]:
            with self.subTest(reply=reply):
                result, _, _ = self.submit(reply)
                self.assertTrue(result.stdout.startswith(cls.encode() + b": "), result.stdout)
                self.assertEqual(result.returncode, 1)

    def test_password_is_not_echoed_in_errors(self):
        result, _, _ = self.submit("notfound")
        self.assertNotIn(b"segreta", result.stdout + result.stderr)


class RealSamples(unittest.TestCase):
    """Real invoices arrive with Documento equal to the text the loader made."""

    def test_documento_arrives_unchanged(self):
        if not os.path.isdir(SAMPLES):
            self.skipTest("shared test data not present")
        names = sorted(n for n in os.listdir(SAMPLES) if n.endswith(".xml") and n != "catalog.xml")
        self.assertTrue(names)
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            for i, name in enumerate(names):
                with self.subTest(sample=name):
                    path = os.path.join(SAMPLES, name)
                    result = run_vorn(url, "u", "p", path)
                    self.assertEqual(result.stdout, b"Invio effettuato correttamente\r\n")
                    self.assertEqual(result.returncode, 0)
                    _, _, body = split_request(records(hub.record_dir)[i].raw)
                    with open(path, "rb") as f:
                        self.assertEqual(request_field(body, "Documento"), expected_text(f.read()))


class LargeInvoices(unittest.TestCase):
    """A large invoice is checked whole before anything goes out, then sent
    as its envelope is produced."""

    GOLDEN = os.path.join(REPO, "tests", "soap", "golden", "invia_documento_raw_3.xml")

    @staticmethod
    def invoice(size):
        """About `size` bytes of invoice text, CR LF lines, with every
        character that the envelope escapes and accented letters."""
        line = ('<DettaglioLinee><NumeroLinea>%d</NumeroLinea><Descrizione>Caff\u00e8 & '
                'cornetto "al banco" > 2</Descrizione></DettaglioLinee>\r\n')
        parts, n, total = [], 0, 0
        while total < size:
            part = (line % n).encode("utf-8")
            parts.append(part)
            total += len(part)
            n += 1
        return b"".join(parts)

    def test_large_invoice_arrives_as_the_envelope_of_its_text(self):
        raw = self.invoice(5 << 20)
        with open(self.GOLDEN, "rb") as f:
            golden = f.read()
        escaped = (raw.replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;")
                   .replace(b"\r", b"&#13;"))
        expected = golden.replace(b"&lt;a&gt;x&lt;/a&gt;&#13;\n", escaped)
        with tempfile.TemporaryDirectory() as d, run_hub() as hub:
            path = os.path.join(d, "large.xml")
            with open(path, "wb") as f:
                f.write(raw)
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            result = run_vorn(url, "u", "p", path)
            self.assertEqual(result.stdout, b"Invio effettuato correttamente\r\n")
            recs = records(hub.record_dir)
            self.assertEqual(len(recs), 1)
            _, headers, body = split_request(recs[0].raw)
            self.assertEqual(int(headers["content-length"]), len(expected))
            self.assertTrue(body == expected, "the envelope differs from the golden one")

    def test_invoice_invalid_near_its_end_sends_nothing(self):
        raw = bytearray(self.invoice(5 << 20))
        offset = len(raw) - 100
        raw[offset] = 0xFF
        with tempfile.TemporaryDirectory() as d, run_hub() as hub:
            path = os.path.join(d, "broken.xml")
            with open(path, "wb") as f:
                f.write(raw)
            result = run_vorn("http://127.0.0.1:%d/Service.svc" % hub.port, "u", "p", path)
            self.assertEqual(result.stdout,
                             ('EEncodingError: Invalid UTF-8 byte sequence at byte offset %d in '
                              'file "%s"\r\n' % (offset, path)).encode())
            self.assertEqual(result.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])

    def test_trace_holds_the_streamed_request(self):
        with tempfile.TemporaryDirectory() as d, run_hub() as hub:
            path = os.path.join(d, "large.xml")
            with open(path, "wb") as f:
                f.write(self.invoice(3 << 20))
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            trace_path = os.path.join(d, "trace.txt")
            r = run_vorn(url, "--trace", trace_path, "utente", "segreta", path)
            self.assertEqual(r.returncode, 0, r.stdout)
            with open(trace_path, "rb") as f:
                trace = f.read()
            raw = records(hub.record_dir)[0].raw
        sent = raw.replace(b">segreta<", b">********<")
        at = trace.find(b"== Request\n" + sent)
        self.assertNotEqual(at, -1, "the trace does not hold the request as the hub received it")
        # Only the transport's notes ("* ...") come between the request and the reply.
        between = trace[at + len(b"== Request\n") + len(sent):trace.find(b"== Reply\n", at)]
        self.assertTrue(all(line.startswith(b"* ") for line in between.splitlines()), between)

    def test_progress_counts_the_streamed_bytes(self):
        with tempfile.TemporaryDirectory() as d, \
                run_hub(script=[{"preset": "accepted", "delay": 2}]) as hub:
            path = os.path.join(d, "large.xml")
            with open(path, "wb") as f:
                f.write(self.invoice(3 << 20))
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            status, shown = pty_run([VORN, "u", "p", path], vorn_env(url))
            self.assertEqual(status, 0, shown)
            _, headers, _ = split_request(records(hub.record_dir)[0].raw)
        size = "%.1f MiB" % (int(headers["content-length"]) / (1 << 20))
        self.assertIn(("Sent %s of %s (100%%)" % (size, size)).encode(), shown)

    def test_transfer_failing_halfway_is_one_error_line(self):
        with tempfile.TemporaryDirectory() as d, \
                run_hub(script=[{"preset": "cut", "body_bytes": 1 << 20}]) as hub:
            path = os.path.join(d, "large.xml")
            with open(path, "wb") as f:
                f.write(self.invoice(5 << 20))
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            result = run_vorn(url, "u", "p", path)
            self.assertTrue(result.stdout.startswith(b"ESOAPHTTPException: "), result.stdout)
            self.assertTrue(result.stdout.endswith(
                (" - URL:%s - SOAPAction:%s\r\n" % (url, ACTION)).encode()), result.stdout)
            self.assertEqual(result.stdout.count(b"\r\n"), 1)
            self.assertEqual(result.stderr, b"")
            self.assertEqual(result.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])


class Tls(unittest.TestCase):
    def test_untrusted_certificate_fails_before_any_request(self):
        with run_hub(tls=True) as hub:
            url = "https://127.0.0.1:%d/Service.svc" % hub.port
            result = run_vorn(url, "u", "p", EXAMPLE)
            self.assertTrue(result.stdout.startswith(b"ESOAPHTTPException: "), result.stdout)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])
            # Trusting the hub's CA, the same submission goes through.
            result = run_vorn(url, "u", "p", EXAMPLE, env_extra={"SSL_CERT_FILE": hub.ca})
            self.assertEqual(result.stdout, b"Invio effettuato correttamente\r\n")
            self.assertEqual(len(records(hub.record_dir)), 1)

    def test_certificate_for_another_host_fails(self):
        with run_hub(tls_wrong_host=True) as hub:
            url = "https://127.0.0.1:%d/Service.svc" % hub.port
            result = run_vorn(url, "u", "p", EXAMPLE, env_extra={"SSL_CERT_FILE": hub.ca})
            self.assertTrue(result.stdout.startswith(b"ESOAPHTTPException: "), result.stdout)
            self.assertEqual(records(hub.record_dir), [])


class LocalErrors(unittest.TestCase):
    """Nothing reaches the network after a local error."""

    def test_local_errors(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            with tempfile.TemporaryDirectory() as d:
                usage = run_vorn(url, "a", "b")
                self.assertEqual(usage.stdout,
                                 b"Errore nell'invocazione, utilizzare:\r\nvorn.exe username "
                                 b"password file PA InviaSdi CodiceTrasmittente "
                                 b"ProgressivoInvio\r\n")
                self.assertEqual(usage.returncode, 2)
                missing = os.path.join(d, "missing.xml")
                r = run_vorn(url, "u", "p", missing, "1", "1", "X", "abc")
                self.assertEqual(r.stdout, ('EFOpenError: Cannot open file "%s". No such file '
                                            'or directory\r\n' % missing).encode())
                self.assertEqual(r.returncode, 1)
                r = run_vorn(url, "u", "p", EXAMPLE, "1", "1", "X", "abc")
                self.assertEqual(r.stdout,
                                 b"EConvertError: ''abc'' is not a valid integer value\r\n")
                self.assertEqual(r.returncode, 1)
                bad = os.path.join(d, "bad.xml")
                with open(bad, "wb") as f:
                    f.write(b"\xef\xbb\xbf<a>\xff</a>")
                r = run_vorn(url, "u", "p", bad)
                self.assertTrue(r.stdout.startswith(b"EEncodingError: "), r.stdout)
                self.assertEqual(r.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])

    def test_report_that_cannot_be_written_goes_to_stderr(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            r = run_vorn("http://127.0.0.1:9/Service.svc", "a", "b", stdout=write_end)
        finally:
            os.close(write_end)
        # The status stays that of the report: the usage text's.
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith(b"Exception EInOutError in module vorn at "),
                        r.stderr)
        self.assertIn(b"\r\nI/O error 32.\r\n", r.stderr)


REPLACEMENT = "\ufffd"
ENVELOPE = '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'


def xml_reply(body, status=200, reason="OK"):
    return {"status": status, "reason": reason, "headers": {"Content-Type": "text/xml"},
            "body": body}


def raw_reply(head_lines, body):
    return {"raw": "\r\n".join(head_lines) + "\r\n\r\n" + body}


class HostileServers(unittest.TestCase):
    """A server that vorn does not control: every answer ends in one line and
    an exit status, in bounded time, and shows nothing unsafe or secret."""

    def submit(self, reply, url_format="http://127.0.0.1:%d/Service.svc", **hub_options):
        with run_hub(script=[reply], **hub_options) as hub:
            url = url_format % hub.port
            result = run_vorn(url, "utente", "segreta", EXAMPLE)
            return result, url, records(hub.record_dir)

    def assert_one_line(self, result, line, status=1):
        self.assertEqual(result.stdout.decode("utf-8"), line + "\r\n")
        self.assertEqual(result.returncode, status)

    def platform_line(self, text, url):
        return "ESOAPHTTPException: %s - URL:%s - SOAPAction:%s" % (text, url, ACTION)

    def test_trickling_reply_is_cut_off(self):
        # One byte every two seconds: the average rate is far below the
        # minimum once the grace period is over.
        result, url, _ = self.submit({"preset": "accepted", "drip": 2.0})
        self.assert_one_line(result, self.platform_line(
            "Timeout was reached (the reply came in at less than 1024 bytes per second)", url))

    def test_costly_replies_are_refused_before_parsing(self):
        head = ENVELOPE + "<s:Body><R><InviaDocumentoRawResult>"
        tail = "</InviaDocumentoRawResult></R></s:Body></s:Envelope>"
        cases = [
            ("60 MiB of empty elements", "<a/>", 60 * 1024 * 1024 // 4,
             "Reply refused: more than 100000 nodes"),
            ("100,000 attributes", ' a{n}=""', 100000,
             "Reply refused: more than 256 attributes on one element"),
        ]
        for name, unit, count, message in cases:
            with self.subTest(name):
                if unit.startswith(" "):
                    repeat = {"head": head + "<x", "unit": unit, "count": count,
                              "tail": "/>" + tail}
                else:
                    repeat = {"head": head, "unit": unit, "count": count, "tail": tail}
                reply = {"status": 200, "headers": {"Content-Type": "text/xml"},
                         "body_repeat": repeat}
                result, _, _ = self.submit(reply)
                self.assert_one_line(result, "ESOAPDomConvertError: " + message)

    def test_server_text_cannot_control_the_terminal(self):
        fake = "\x1b[2K\rInvio effettuato correttamente"
        shown = REPLACEMENT + "[2K" + REPLACEMENT + "Invio effettuato correttamente"
        c1 = "\u009b2J"  # CSI as a C1 control, which XML allows
        result, url, _ = self.submit(
            raw_reply(["HTTP/1.1 404 " + fake, "Content-Type: text/html", "Content-Length: 0"],
                      ""))
        self.assert_one_line(result, "ESOAPHTTPException: %s (404) - '%s'" % (shown, url))

        fault = (ENVELOPE + "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>" + c1 +
                 "Invio effettuato correttamente</faultstring></s:Fault></s:Body></s:Envelope>")
        result, _, _ = self.submit(xml_reply(fault, 500, "Internal Server Error"))
        self.assert_one_line(result, "ERemotableException: " + REPLACEMENT +
                             "2JInvio effettuato correttamente")

        rejected = ENVELOPE + (
            "<s:Body><R><InviaDocumentoRawResult><Success>false</Success>"
            "<Xml>" + c1 + "x</Xml><Errors><string>a" + c1 + "</string></Errors>"
            "</InviaDocumentoRawResult></R></s:Body></s:Envelope>")
        result, _, _ = self.submit(xml_reply(rejected))
        self.assertEqual(result.stdout.decode("utf-8"),
                         "Errore durante l'invio\r\n%s2Jx\r\n0 = a%s2J\r\n"
                         % (REPLACEMENT, REPLACEMENT))
        self.assertEqual(result.returncode, 3)

        # The quoted line of a parse error.
        result, _, _ = self.submit(xml_reply(ENVELOPE + "\n\x1b]0;pwned\x07</s:Envelope>"))
        out = result.stdout.decode("utf-8")
        self.assertTrue(out.startswith("EDOMParseError: "), out)
        self.assertIn(REPLACEMENT + "]0;pwned" + REPLACEMENT, out)
        self.assertFalse(any(ord(ch) < 32 and ch not in "\r\n" for ch in out), repr(out))
        self.assertEqual(result.returncode, 1)

    def test_password_in_the_address_is_masked(self):
        url_format = "http://utente:segreta@127.0.0.1:%d/Service.svc"
        for reply in ["notfound", "drop"]:
            with self.subTest(reply):
                result, url, recs = self.submit(reply, url_format)
                masked = url.replace(":segreta@", ":***@")
                self.assertIn(masked.encode(), result.stdout)
                self.assertNotIn(b"segreta", result.stdout + result.stderr)
                self.assertEqual(result.stdout.count(b"\r\n"), 1)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(recs), 1)

    def test_conflicting_content_lengths_are_refused(self):
        body = PRESET_ACCEPTED_BODY
        result, url, _ = self.submit(raw_reply(
            ["HTTP/1.1 200 OK", "Content-Type: text/xml",
             "Content-Length: %d" % len(body), "Content-Length: 5"], body))
        self.assert_one_line(result, self.platform_line(
            "Conflicting Content-Length headers in the reply", url))

    def test_expired_certificate_stops_before_any_request(self):
        with run_hub(tls_expired=True) as hub:
            url = "https://127.0.0.1:%d/Service.svc" % hub.port
            result = run_vorn(url, "u", "p", EXAMPLE, env_extra={"SSL_CERT_FILE": hub.ca})
            self.assertTrue(result.stdout.startswith(b"ESOAPHTTPException: "), result.stdout)
            self.assertIn(b"expired", result.stdout)
            self.assertEqual(result.stdout.count(b"\r\n"), 1)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])

    def test_envelope_of_blanks_is_invalid(self):
        result, _, _ = self.submit(xml_reply(ENVELOPE + " \r\n\t </s:Envelope>"))
        self.assert_one_line(result, "ESOAPDomConvertError: Invalid SOAP request")




def pty_run(argv, env, answer=None, seconds=60):
    """Runs argv on a new pseudo-terminal (standard input, output and error,
    and the controlling terminal). When the terminal shows b"Password: ",
    types `answer` and a line end. Returns (status, everything the terminal
    showed)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    shown = b""
    typed = answer is None
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:  # the other side has closed
                    break
                if not chunk:
                    break
                shown += chunk
            if not typed and b"Password: " in shown:
                os.write(fd, answer + b"\n")
                typed = True
        else:
            os.kill(pid, 9)  # it hangs: the test fails on its status and output
        _, status = os.waitpid(pid, 0)
    finally:
        os.close(fd)
    return os.waitstatus_to_exitcode(status), shown


class HelpAndVersion(unittest.TestCase):
    def test_help(self):
        r = run_vorn(None, "--help", "u", "p", EXAMPLE)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b"")
        self.assertTrue(r.stdout.startswith(
            b"Usage: vorn [OPTION]... USERNAME PASSWORD INVOICE\r\n"
            b"            [PA [InviaSdi [CodiceTrasmittente [ProgressivoInvio]]]]\r\n"
            b"   or: vorn --check INVOICE [PA]\r\n"), r.stdout)
        self.assertTrue(r.stdout.endswith(b"\r\n"))
        self.assertNotIn(b"\n", r.stdout.replace(b"\r\n", b""))
        for word in [b"--check", b"--validate", b"--dry-run", b"--trace FILE", b"--quiet",
                     b"--help", b"--version", b"VORN_URL", b"SSL_CERT_FILE", b"SSL_CERT_DIR",
                     b"https_proxy", b"no_proxy", b"Exit status:", b"  4  "]:
            self.assertIn(word, r.stdout)

    def test_version_names_the_libraries_in_use(self):
        r = run_vorn(None, "--version")
        self.assertEqual(r.returncode, 0)
        m = re.fullmatch(rb"vorn (\d+\.\d+\.\d+)\r\nlibcurl (\S+)\r\n(OpenSSL [^\r\n]+)\r\n"
                         rb"libxml2 (\d+)\.(\d+)\.(\d+)\r\n", r.stdout)
        self.assertIsNotNone(m, r.stdout)
        # The same versions as the system's own tools report.
        if shutil.which("curl"):
            curl = subprocess.run(["curl", "--version"], capture_output=True).stdout
            self.assertIn(b"libcurl/" + m.group(2) + b" ", curl)
        if shutil.which("openssl"):
            openssl = subprocess.run(["openssl", "version"], capture_output=True).stdout
            self.assertIn(m.group(3), openssl)
        if shutil.which("xmllint"):
            xmllint = subprocess.run(["xmllint", "--version"], capture_output=True).stderr
            number = b"%d%02d%02d" % tuple(int(g) for g in m.group(4, 5, 6))
            self.assertIn(b"using libxml version " + number, xmllint)

    def test_unknown_option_is_one_line_with_status_2(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            r = run_vorn(url, "--frob", "u", "p", EXAMPLE)
            self.assertEqual(r.stdout, b'EArgumentError: Unknown option "--frob"; '
                                       b'"vorn --help" lists the options\r\n')
            self.assertEqual(r.returncode, 2)
            self.assertEqual(records(hub.record_dir), [])


class Passwords(unittest.TestCase):
    def test_password_from_a_pipe(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            r = run_vorn(url, "utente", "-", EXAMPLE, input=b"segreta\nnot this\n")
            self.assertEqual(r.stdout, b"Invio effettuato correttamente\r\n")
            self.assertEqual(r.returncode, 0)
            _, _, body = split_request(records(hub.record_dir)[0].raw)
            self.assertEqual(request_field(body, "Password"), "segreta")
            r = run_vorn(url, "utente", "-", EXAMPLE, input=b"")
            self.assertEqual(r.stdout, b"EArgumentError: The password read from standard input "
                                       b"is empty\r\n")
            self.assertEqual(r.returncode, 1)
            self.assertEqual(len(records(hub.record_dir)), 1)

    def test_password_typed_on_the_terminal_is_not_echoed(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            status, shown = pty_run([VORN, "--quiet", "utente", "-", EXAMPLE],
                                    vorn_env(url), answer=b"segreta")
            self.assertEqual(status, 0, shown)
            self.assertTrue(shown.startswith(b"Password: "), shown)
            self.assertNotIn(b"segreta", shown)
            # The terminal shows each LF as CR LF.
            self.assertTrue(shown.endswith(b"Invio effettuato correttamente\r\r\n"), shown)
            _, _, body = split_request(records(hub.record_dir)[0].raw)
            self.assertEqual(request_field(body, "Password"), "segreta")


class DryRun(unittest.TestCase):
    def test_dry_run_shows_what_is_sent_and_contacts_nothing(self):
        args = ["utente", "se<gr&ta", EXAMPLE, "1", "0", "IT01234567890", "0x1A"]
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            dry = run_vorn(url, "--dry-run", *args)
            self.assertEqual(dry.returncode, 0)
            self.assertEqual(dry.stderr, b"")
            self.assertEqual(records(hub.record_dir), [])
            sent = run_vorn(url, *args)
            self.assertEqual(sent.returncode, 0)
            raw = records(hub.record_dir)[0].raw
        # The same bytes, but for the password (escaped in the XML).
        self.assertIn(b"se&lt;gr&amp;ta", raw)
        self.assertEqual(dry.stdout, raw.replace(b"se&lt;gr&amp;ta", b"********"))

    def test_dry_run_needs_no_reachable_hub(self):
        r = run_vorn(None, "--dry-run", "u", "p", EXAMPLE)  # the built-in, unresolvable host
        self.assertEqual(r.returncode, 0)
        line, headers, _ = split_request(r.stdout)
        self.assertEqual(line, "POST /Service.svc HTTP/1.1")
        self.assertEqual(headers["host"], "hub.vorn.invalid")


class Checks(unittest.TestCase):
    def test_every_official_sample_but_one_passes_and_nothing_is_contacted(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            for root, _, names in os.walk(SAMPLES):
                if os.path.basename(root) == "broken":
                    continue
                for name in sorted(n for n in names if n.endswith(".xml")):
                    path = os.path.join(root, name)
                    with self.subTest(sample=path):
                        r = run_vorn(url, "--check", path)
                        if path == os.path.join(SAMPLES, "IT01234567890_FPR02.xml"):
                            self.assertEqual(r.stdout, path.encode() + b":16:4: Element "
                                             b"'ContattiTrasmittente': This element is not "
                                             b"expected.\r\n")
                            self.assertEqual(r.returncode, 4)
                        else:
                            self.assertEqual((r.stdout, r.returncode), (b"", 0))
            self.assertEqual(records(hub.record_dir), [])

    def test_validate_sends_only_a_file_that_passes(self):
        broken = os.path.join(SAMPLES, "broken", "IT01234567890_FPA92.xml")
        good = os.path.join(SAMPLES, "IT01234567890_FPA01.xml")
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            r = run_vorn(url, "--validate", "u", "p", broken, "1")
            self.assertTrue(r.stdout.startswith(broken.encode() + b":56:9: Element 'Data': "),
                            r.stdout)
            self.assertEqual(r.stdout.count(b"\r\n"), 1)
            self.assertEqual(r.returncode, 4)
            self.assertEqual(records(hub.record_dir), [])
            r = run_vorn(url, "--validate", "u", "p", good, "0")  # FPA12 sent as FPR12
            self.assertEqual(r.stdout, good.encode() + b":13:7: FormatoTrasmissione FPA12 does "
                             b"not agree with the PA argument, which sends FPR12\r\n")
            self.assertEqual(r.returncode, 4)
            self.assertEqual(records(hub.record_dir), [])
            r = run_vorn(url, "--validate", "u", "p", good, "1")
            self.assertEqual(r.stdout, b"Invio effettuato correttamente\r\n")
            self.assertEqual(len(records(hub.record_dir)), 1)


class Trace(unittest.TestCase):
    def read_trace(self, path):
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        with open(path, "rb") as f:
            return f.read()

    def test_trace_holds_the_exchange_with_the_password_hidden(self):
        with tempfile.TemporaryDirectory() as d, run_hub(script=["rejected"]) as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            path = os.path.join(d, "trace.txt")
            r = run_vorn(url, "--trace", path, "utente", "segreta", EXAMPLE)
            self.assertEqual(r.returncode, 3)
            trace = self.read_trace(path)
            raw = records(hub.record_dir)[0].raw
        self.assertNotIn(b"segreta", trace)
        sent = raw.replace(b">segreta<", b">********<")
        self.assertTrue(sent.endswith(b"\n"))  # the body ends with a line break
        self.assertIn(b"== Request\n" + sent + b"== Reply\nHTTP/1.1 200 OK\r\n", trace)
        self.assertIn(b"<a:Success>false</a:Success>", trace)
        self.assertTrue(trace.endswith(b"== Outcome\n" + r.stdout.replace(b"\r\n", b"\n")), trace)

    def test_trace_shows_how_far_a_failed_exchange_got(self):
        with tempfile.TemporaryDirectory() as d, run_hub(script=["drop"]) as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            path = os.path.join(d, "trace.txt")
            r = run_vorn(url, "--trace=" + path, "utente", "segreta", EXAMPLE)
            self.assertEqual(r.returncode, 1)
            trace = self.read_trace(path)
        self.assertIn(b"== Request\nPOST /Service.svc HTTP/1.1\r\n", trace)
        self.assertNotIn(b"== Reply", trace)
        self.assertNotIn(b"segreta", trace)
        self.assertTrue(trace.endswith(b"== Outcome\n" + r.stdout.replace(b"\r\n", b"\n")), trace)

    def test_no_trace_in_a_directory_that_others_may_write(self):
        with tempfile.TemporaryDirectory() as d, run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            os.chmod(d, 0o777)
            path = os.path.join(d, "trace.txt")
            r = run_vorn(url, "--trace", path, "u", "p", EXAMPLE)
            self.assertEqual(r.stdout, ('EFOpenError: Cannot open file "%s". Its directory "%s" '
                                        'can be written by other users\r\n' % (path, d)).encode())
            self.assertEqual(r.returncode, 1)
            self.assertFalse(os.path.exists(path))
            self.assertEqual(records(hub.record_dir), [])


class Progress(unittest.TestCase):
    """A reply that takes two seconds: the progress line shows on a terminal only."""

    def test_progress_line_on_a_terminal(self):
        with run_hub(script=[{"preset": "accepted", "delay": 2}]) as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            status, shown = pty_run([VORN, "u", "p", EXAMPLE], vorn_env(url))
            self.assertEqual(status, 0, shown)
            # Lines rewritten in place, then blanked; the terminal shows each LF
            # as CR LF.
            m = re.fullmatch(rb"\rSent [^\r\n]+? of [^\r\n]+? \(100%\) at [^\r\n]+?/s, waiting "
                             rb"for the reply(\rSent [^\r\n]+)*\r( +)\r"
                             rb"Invio effettuato correttamente\r\r\n", shown)
            self.assertIsNotNone(m, shown)
            status, shown = pty_run([VORN, "--quiet", "u", "p", EXAMPLE], vorn_env(url))
            self.assertEqual((status, shown), (0, b"Invio effettuato correttamente\r\r\n"))

    def test_no_progress_line_when_standard_error_is_not_a_terminal(self):
        with run_hub(script=[{"preset": "accepted", "delay": 2}]) as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            r = run_vorn(url, "u", "p", EXAMPLE)
            self.assertEqual((r.stdout, r.stderr, r.returncode),
                             (b"Invio effettuato correttamente\r\n", b"", 0))


class UnwritableReport(unittest.TestCase):
    """Standard output on a full disk: the diagnostic goes to standard error
    and the status stays what the hub answered."""

    def test_status_survives_a_full_disk(self):
        for reply, status in [("accepted", 0), ("rejected", 3), ("fault", 1)]:
            with self.subTest(reply=reply), run_hub(script=[reply]) as hub, \
                    open("/dev/full", "wb") as full:
                url = "http://127.0.0.1:%d/Service.svc" % hub.port
                r = run_vorn(url, "u", "p", EXAMPLE, stdout=full)
                self.assertEqual(r.returncode, status)
                self.assertRegex(r.stderr, rb"^Exception EInOutError in module vorn at "
                                           rb"[0-9A-F]{16}\.\r\nI/O error 28\.\r\n\r\n$")
                self.assertEqual(len(records(hub.record_dir)), 1)


def latin1_locale(directory):
    """Builds an Italian ISO-8859-1 locale in `directory`; returns the
    environment that selects it, or None when the system cannot build one."""
    if not shutil.which("localedef"):
        return None
    r = subprocess.run(["localedef", "-i", "it_IT", "-f", "ISO-8859-1",
                        os.path.join(directory, "it_IT.ISO-8859-1")], capture_output=True)
    if r.returncode not in (0, 1) or not os.path.isdir(os.path.join(directory,
                                                                      "it_IT.ISO-8859-1")):
        return None
    return {"LOCPATH": directory, "LC_ALL": "it_IT.ISO-8859-1"}


class Arguments(unittest.TestCase):
    def test_arguments_are_decoded_from_the_locale(self):
        with tempfile.TemporaryDirectory() as d, run_hub() as hub:
            env = latin1_locale(d)
            if env is None:
                self.skipTest("no locale could be built (the locales package is missing)")
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            r = run_vorn(url, b"perch\xe9", b"p\xe8", EXAMPLE, "1", "1", b"C\xf2", env_extra=env)
            self.assertEqual(r.stdout, b"Invio effettuato correttamente\r\n")
            _, _, body = split_request(records(hub.record_dir)[0].raw)
            self.assertIn("perché".encode(), body)
            self.assertEqual(request_field(body, "Username"), "perché")
            self.assertEqual(request_field(body, "Password"), "pè")
            self.assertEqual(request_field(body, "CodiceTrasmittente"), "Cò")
            # A control character: one line naming the argument, nothing sent.
            r = run_vorn(url, "u", "p", EXAMPLE, "1", "1", b"C\x07", env_extra=env)
            self.assertEqual(r.stdout, b"EArgumentError: The character U+0007 at position 2 of "
                                       b"argument CodiceTrasmittente is not allowed in XML\r\n")
            self.assertEqual(r.returncode, 1)
            self.assertEqual(len(records(hub.record_dir)), 1)

    def test_invalid_bytes_in_a_utf8_locale_are_refused(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            r = run_vorn(url, "u", b"segr\xe9ta", EXAMPLE)
            self.assertEqual(r.stdout, b"EArgumentError: Invalid UTF-8 byte sequence at byte "
                                       b"offset 4 of argument password\r\n")
            self.assertEqual(r.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])

class TypedInvoices(unittest.TestCase):
    """FatturaPA files through the typed model: every value of the file is
    found at its place in the Documento that the hub receives."""

    def documento(self, record):
        _, headers, body = split_request(record.raw)
        self.assertEqual(headers["soapaction"], '"http://tempuri.org/IService/InviaDocumento"')
        documento = ET.fromstring(body).find(".//" + MSG_NS + "Documento")
        self.assertIsNotNone(documento)
        return documento

    DATA = os.path.join(REPO, "tests", "data", "fatturapa")
    # Every sample that is valid against the 1.2.2 schema, and our own file
    # with a signature and every repeated block twice.
    VALID = ["IT01234567890_FPA01.xml", "IT01234567890_FPA02.xml", "IT01234567890_FPA03.xml",
             "IT01234567890_FPR01.xml", "IT01234567890_FPR03.xml",
             "official-v1.2.1/IT01234567890_FPR02.xml",
             "extra/siboxd_fatturapa-model/IT13013131001_00026.xml",
             "extra/OCA_l10n-italy/IT06363391001_00003.xml", "IT01234567890_VRN01.xml"]

    def test_valid_samples_arrive_value_by_value(self):
        with run_hub() as hub:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            for i, name in enumerate(self.VALID):
                with self.subTest(sample=name):
                    path = os.path.join(self.DATA, name)
                    pa = "1" if ET.parse(path).getroot().get("versione") == "FPA12" else "0"
                    result = run_vorn(url, "--typed", "u", "p", path, pa, "1")
                    self.assertEqual(result.stdout, b"Invio effettuato correttamente\r\n")
                    self.assertEqual(result.returncode, 0)
                    documento = self.documento(records(hub.record_dir)[i])
                    self.assertEqual(match(ET.parse(path).getroot(), documento), [])

    def test_content_with_no_home_sends_nothing(self):
        with open(os.path.join(self.DATA, "IT01234567890_FPA01.xml"), encoding="utf-8") as f:
            fpa01 = f.read()
        ritenuta = ("<DatiRitenuta><TipoRitenuta>RT01</TipoRitenuta><ImportoRitenuta>1.00"
                    "</ImportoRitenuta><AliquotaRitenuta>20.00</AliquotaRitenuta>"
                    "<CausalePagamento>A</CausalePagamento></DatiRitenuta>\n")
        cases = [
            ("<TipoDocumento>TD01<", "<TipoDocumento>TD24<",
             'Line 54: TipoDocumento "TD24" has no place'),
            ('versione="FPA12"', 'versione="FPA12" SistemaEmittente="ERP"',
             'Line 5: the attribute SistemaEmittente of FatturaElettronica ("ERP") has no place'),
            ("<Numero>123</Numero>\n", "<Numero>123</Numero>\n" + ritenuta + ritenuta,
             "Line 59: a second DatiRitenuta in DatiGeneraliDocumento (the model holds one) "
             "has no place"),
            ("<ModalitaPagamento>MP01<", "<ModalitaPagamento>MP23<",
             'Line 122: ModalitaPagamento "MP23" has no place'),
        ]
        with run_hub() as hub, tempfile.TemporaryDirectory() as tmp:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            files = []
            for find, replace, line in cases:
                self.assertIn(find, fpa01)
                path = os.path.join(tmp, "IT01234567890_FPA9%d.xml" % len(files))
                with open(path, "w", encoding="utf-8") as f:
                    f.write(fpa01.replace(find, replace, 1))
                files.append((path, line))
            files.append((os.path.join(self.DATA, "extra", "OCA_l10n-italy",
                                       "ITNREGCM80H30D612D_20003.xml"),
                          "Line 78: a second DatiRitenuta in DatiGeneraliDocumento"))
            for path, line in files:
                with self.subTest(expected=line):
                    result = run_vorn(url, "--typed", "u", "p", path)
                    self.assertTrue(result.stdout.startswith(
                        b"EInvoiceFileError: " + line.encode()), result.stdout)
                    self.assertTrue(result.stdout.endswith(
                        b"; the raw operation (vorn without --typed) sends the file as it is"
                        b"\r\n"), result.stdout)
                    self.assertEqual(result.stdout.count(b"\r\n"), 1)
                    self.assertEqual(result.returncode, 1)
            self.assertEqual(records(hub.record_dir), [])

    def test_dry_run_and_trace(self):
        path = os.path.join(self.DATA, "IT01234567890_FPR01.xml")
        with run_hub() as hub, tempfile.TemporaryDirectory() as tmp:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            dry = run_vorn(url, "--typed", "--dry-run", "u", "segreta", path)
            self.assertEqual(dry.returncode, 0)
            self.assertIn(b'SOAPAction: "http://tempuri.org/IService/InviaDocumento"', dry.stdout)
            self.assertNotIn(b"segreta", dry.stdout)
            self.assertEqual(records(hub.record_dir), [])
            trace = os.path.join(tmp, "trace.txt")
            sent = run_vorn(url, "--typed", "--trace", trace, "u", "segreta", path)
            self.assertEqual(sent.stdout, b"Invio effettuato correttamente\r\n")
            with open(trace, "rb") as f:
                text = f.read()
            self.assertIn(b"<InviaDocumentoResult", text)
            self.assertIn(b"Invio effettuato correttamente", text)
            self.assertNotIn(b"segreta", text)
            # What was sent is what the dry run showed, the password hidden.
            _, _, body = split_request(records(hub.record_dir)[0].raw)
            self.assertIn(body.replace(b">segreta<", b">********<"), dry.stdout)
            self.assertEqual(match(ET.parse(path).getroot(), self.documento(
                records(hub.record_dir)[0])), [])

    def test_library_example_writes_the_file_it_sends(self):
        with run_hub() as hub, tempfile.TemporaryDirectory() as tmp:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            path = os.path.join(tmp, "IT01234567890_00042.xml")
            env = dict(os.environ, VORN_URL=url)
            result = subprocess.run([TYPED_EXAMPLE, "u", "p", path], env=env,
                                    capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout.splitlines()[1:],
                             [b"Valid against the FatturaPA 1.2.2 schema", b"Sent"])
            with open(path, "rb") as f:
                written = f.read()
            self.assertTrue(written.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'))
            recs = records(hub.record_dir)
            self.assertEqual(len(recs), 1)
            self.assertEqual(match(ET.fromstring(written), self.documento(recs[0])), [])


if __name__ == "__main__":
    unittest.main()
