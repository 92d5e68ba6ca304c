"""The real vorn binary against the local test hub: console bytes, exit
status and the request as the hub received it, for each kind of answer."""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "hub"))
from hubctl import records, run_hub  # noqa: E402
from hub import ACCEPTED_BODY as PRESET_ACCEPTED_BODY  # noqa: E402
from documento_match import match  # noqa: E402

VORN = os.environ.get("VORN_BIN", os.path.join(HERE, "..", "..", "build", "cli", "vorn"))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
SAMPLES = os.path.normpath(os.path.join(REPO, "..", "shared", "testdata", "fatturapa"))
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


def run_vorn(url, *args, env_extra=None, stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k not in ("SSL_CERT_FILE", "SSL_CERT_DIR")}
    env.update({"VORN_URL": url, "LC_ALL": "C.UTF-8"})
    env.update(env_extra or {})
    return subprocess.run([VORN, *args], stdout=stdout, stderr=subprocess.PIPE, env=env,
                          timeout=120)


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
        self.assertEqual(r.returncode, 1)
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


class TypedInvoices(unittest.TestCase):
    """FatturaPA files through the typed model: every value of the file is
    found at its place in the Documento that the hub receives."""

    def documento(self, record):
        _, headers, body = split_request(record.raw)
        self.assertEqual(headers["soapaction"], '"http://tempuri.org/IService/InviaDocumento"')
        documento = ET.fromstring(body).find(".//" + MSG_NS + "Documento")
        self.assertIsNotNone(documento)
        return documento

    def test_library_example_writes_the_file_it_sends(self):
        with run_hub() as hub, tempfile.TemporaryDirectory() as tmp:
            url = "http://127.0.0.1:%d/Service.svc" % hub.port
            path = os.path.join(tmp, "IT01234567890_00042.xml")
            env = dict(os.environ, VORN_URL=url)
            result = subprocess.run([TYPED_EXAMPLE, "u", "p", path], env=env,
                                    capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertTrue(result.stdout.endswith(b"Sent\n"), result.stdout)
            with open(path, "rb") as f:
                written = f.read()
            self.assertTrue(written.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'))
            recs = records(hub.record_dir)
            self.assertEqual(len(recs), 1)
            self.assertEqual(match(ET.fromstring(written), self.documento(recs[0])), [])


if __name__ == "__main__":
    unittest.main()
