#!/usr/bin/env bash
# A WebDAV server for the backup tests, on Debian's apache2:
#   dav_server.sh start DIR PORT USER PASSWORD   writes DIR/httpd.conf (the
#       loopback port, mod_dav and mod_dav_fs over DIR/dav, basic
#       authentication on the whole server from DIR/htpasswd) and starts it;
#   dav_server.sh stop DIR                       ends it by its pid file.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
case "$cmd" in
  start)
    port=${3:?port} user=${4:?user} password=${5:?password}
    mods=/usr/lib/apache2/modules
    mkdir -p "$dir/dav" "$dir/logs" "$dir/run" "$dir/lock"
    htpasswd -cbB "$dir/htpasswd" "$user" "$password" 2>/dev/null
    runas=""
    if [ "$(id -u)" = 0 ]; then
      # The server's children run as www-data: the folders they write are theirs.
      chmod 0755 "$dir"
      chown -R www-data:www-data "$dir/dav" "$dir/lock" "$dir/run"
      chmod 0644 "$dir/htpasswd"
      runas=$'User www-data\nGroup www-data'
    fi
    cat > "$dir/httpd.conf" <<EOF
ServerRoot "$dir"
ServerName 127.0.0.1
Listen 127.0.0.1:$port
PidFile "$dir/httpd.pid"
DefaultRuntimeDir "$dir/run"
ErrorLog "$dir/logs/error.log"
LogLevel warn
LoadModule mpm_event_module $mods/mod_mpm_event.so
LoadModule authn_core_module $mods/mod_authn_core.so
LoadModule authn_file_module $mods/mod_authn_file.so
LoadModule authz_core_module $mods/mod_authz_core.so
LoadModule authz_user_module $mods/mod_authz_user.so
LoadModule auth_basic_module $mods/mod_auth_basic.so
LoadModule dav_module $mods/mod_dav.so
LoadModule dav_fs_module $mods/mod_dav_fs.so
$runas
StartServers 1
ServerLimit 1
ThreadsPerChild 8
MaxRequestWorkers 8
DavLockDB "$dir/lock/DavLock"
DocumentRoot "$dir/dav"
<Directory "$dir/dav">
  Dav On
  AuthType Basic
  AuthName "backup"
  AuthBasicProvider file
  AuthUserFile "$dir/htpasswd"
  Require valid-user
</Directory>
EOF
    apache2 -f "$dir/httpd.conf" -k start
    for _ in $(seq 100); do
      [ -s "$dir/httpd.pid" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && exit 0
      sleep 0.05
    done
    echo "dav_server: apache2 did not come up" >&2
    cat "$dir/logs/error.log" >&2 || true
    exit 1
    ;;
  stop)
    [ -s "$dir/httpd.pid" ] || exit 0
    pid=$(cat "$dir/httpd.pid")
    # The folder goes with the test, so apache's own shutdown (1.5 s and
    # more) buys nothing: its process group (it leads its own) ends at once.
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
      [ -z "$state" ] || [ "$state" = Z ] && exit 0
      sleep 0.01
    done
    exit 1
    ;;
  *) echo "dav_server: start or stop" >&2; exit 2 ;;
esac
