# Throw-away servers for the tests, on 127.0.0.1 only. Sourced by test.sh.
# start_test_servers exports TABULO_TEST_PG (a libpq-style "host=… port=… user=…")
# and TABULO_TEST_FTP ("host:port user password"); stop_test_servers ends them.

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

start_test_servers() {
    test_servers_dir="$(mktemp -d /tmp/tabulo-servers.XXXXXX)"
    chmod 755 "$test_servers_dir"

    local pgbin
    pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
    local pgport
    pgport="$(free_port)"
    local as=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$test_servers_dir"
        # Run from the servers' folder: the server's programs look at their working folder, which the
        # caller's (a root's home, say) may not let the postgres user enter.
        as=(env -C "$test_servers_dir" runuser -u postgres --)
    fi
    # Password logins, so that tests can see a wrong password refused.
    local pgpassword="tabulo-test"
    echo "$pgpassword" >"$test_servers_dir/pgpass"
    chmod 644 "$test_servers_dir/pgpass"
    "${as[@]}" "$pgbin/initdb" -D "$test_servers_dir/pg" -A scram-sha-256 -U postgres \
        --pwfile="$test_servers_dir/pgpass" --encoding=UTF8 --locale=C.UTF-8 >/dev/null
    rm -f "$test_servers_dir/pgpass"
    "${as[@]}" "$pgbin/pg_ctl" -D "$test_servers_dir/pg" -l "$test_servers_dir/pg.log" -w -t 60 \
        -o "-p $pgport -k $test_servers_dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
        start >/dev/null
    test_servers_pgbin="$pgbin"
    test_servers_as=("${as[@]}")
    export TABULO_TEST_PG="host=127.0.0.1 port=$pgport user=postgres password=$pgpassword"

    local ftpport
    ftpport="$(free_port)"
    mkdir -p "$test_servers_dir/ftp"
    /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftpport" -d "$test_servers_dir/ftp" -w \
        -u tabulo -P tabulo >"$test_servers_dir/ftp.log" 2>&1 &
    test_servers_ftppid=$!
    export TABULO_TEST_FTP="127.0.0.1:$ftpport tabulo tabulo"
    export TABULO_TEST_FTP_ROOT="$test_servers_dir/ftp"
    for _ in $(seq 50); do
        if python3 -c "import socket; socket.create_connection(('127.0.0.1', $ftpport), 1)" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
}

stop_test_servers() {
    if [ -n "${test_servers_ftppid:-}" ]; then
        kill "$test_servers_ftppid" 2>/dev/null || true
        wait "$test_servers_ftppid" 2>/dev/null || true
    fi
    if [ -n "${test_servers_dir:-}" ] && [ -d "$test_servers_dir/pg" ]; then
        "${test_servers_as[@]}" "$test_servers_pgbin/pg_ctl" -D "$test_servers_dir/pg" -m fast -w stop >/dev/null 2>&1 || true
    fi
    [ -n "${test_servers_dir:-}" ] && rm -rf "$test_servers_dir"
}
