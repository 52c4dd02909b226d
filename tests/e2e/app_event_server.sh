#!/usr/bin/env bash
# The real app against a local HTTPS event server with a throwaway certificate, trusted through
# the config's ca_file: the first launch (German locale) sends the nation code and stores the
# launch flag, the second sends an app start; both fetch the featured link.
# Usage: app_event_server.sh PATH_TO_TOVIKMOOR
set -u
app=$1
work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/lib.sh"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/key.pem" \
  -out "$work/cert.pem" -days 1 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null
mkdir -p "$work/www/Kids"
echo '{"URL":"https://a.example/","URL2":"https://featured.example/watch"}' >"$work/www/Kids/KidsUrl.json"
cat >"$work/server.py" <<'PY'
import http.server, ssl, sys, os
work = sys.argv[1]
os.chdir(os.path.join(work, "www"))
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(os.path.join(work, "posts.log"), "a") as log:
            log.write(f"{self.path} {self.headers.get('Content-Type')} {self.headers.get('Accept')} {body.decode()}\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(work, "cert.pem"), os.path.join(work, "key.pem"))
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(work, "port"), "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
timeout 120 python3 "$work/server.py" "$work" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
cat >"$work/config.json" <<JSON
{"event_server": "https://127.0.0.1:$port/", "storage_host": "https://127.0.0.1:$port/Kids/",
 "ca_file": "$work/cert.pem"}
JSON
printf 'waitfor "featuredURL" 60\nwait 0.5\nquit\n' >"$work/script.txt"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy
for run in 1 2; do
  env LC_ALL=de_DE.UTF-8 "$app" --headless --lockstep --config "$work/config.json" --data-dir "$work/data" --verbose \
    --script "$work/script.txt" >"$work/run$run.log" 2>&1
  check "run-$run-exit" [ $? -eq 0 ]
  check "run-$run-featured-link" grep -q 'featuredURL       :   https://featured.example/watch' "$work/run$run.log"
done
check first-launch-nation-code grep -qx '/sendnationcode application/json application/json {"os":"A","category":"3","appId":"2","nationCode":"DE"}' "$work/posts.log"
check second-launch-app-start grep -qx '/sendappid application/json application/json {"os":"A","category":"3","appId":"2"}' "$work/posts.log"
check one-report-each [ "$(wc -l <"$work/posts.log")" -eq 2 ]
check launch-flag-stored grep -q '"app_start": 1' "$work/data/prefs.json"
finish
