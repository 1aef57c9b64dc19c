#!/usr/bin/env python3
"""Turns the trace of one run of nodlog (strace -xx -s 65536) into a C program that makes
the same system calls in the same order, with the same arguments, from the run's first call
of its own (after the loader and the C library's start): the floor of the calls the program
makes, which the sharing rules ask for, without the program's code. bench/time_logon.sh
times it beside nodlog.

Usage: replay_calls.py TRACE [FROM TO] > replay.c
With FROM and TO, a path FROM in an open is replaced by TO (time_logon.sh gives the replay
its own copy of the bulletin, so that its appends do not lengthen the board's)."""
import re
import sys


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def unescape(text):
    # strace -xx writes every byte of a string as \xNN.
    return bytes(int(h, 16) for h in re.findall(r'\\x([0-9a-f]{2})', text))


def main():
    lines = open(sys.argv[1], encoding='latin-1').read().split('\n')
    renamed = {sys.argv[2]: sys.argv[3]} if len(sys.argv) == 4 else {}
    first = next(i for i, line in enumerate(lines) if line.startswith('rt_sigaction(SIGXFSZ'))
    data, body = [], []

    def path_of(text):
        path = unescape(text).decode('latin-1') if '\\x' in text else text
        return c_string(renamed.get(path, path))

    for line in lines[first:]:
        m = re.match(r'(\w+)\((.*)\)\s+= (-?\d+)', line)
        if not m:
            continue
        call, args, result = m.group(1), m.group(2), int(m.group(3))
        fd = args.split(',')[0]
        if call == 'openat':
            mm = re.match(r'AT_FDCWD, "([^"]*)", ([A-Z_|]+)(?:, (0\d*))?', args)
            opened = f'open({path_of(mm.group(1))}, {mm.group(2)}, {mm.group(3) or "0"})'
            body.append(f'fd[{result}] = {opened};' if result >= 0 else f'(void){opened};')
        elif call == 'newfstatat' and args.startswith('AT_FDCWD'):
            path = re.match(r'AT_FDCWD, "([^"]*)"', args).group(1)
            body.append(f'(void)stat({path_of(path)}, &st);')
        elif call == 'newfstatat':
            body.append(f'(void)fstat(fd[{fd}], &st);')
        elif call == 'lstat' or call == 'statx':
            path = re.search(r'"([^"]*)"', args).group(1)
            body.append(f'(void)lstat({path_of(path)}, &st);')
        elif call == 'fstatfs':
            body.append(f'(void)fstatfs(fd[{fd}], &sfs);')
        elif call == 'flock':
            body.append(f'(void)flock(fd[{fd}], {args.split(", ")[1]});')
        elif call == 'fcntl' and '{' in args:
            mm = re.match(r'(\d+), (F_\w+), \{l_type=(\w+), l_whence=(\w+), l_start=(\d+), '
                          r'l_len=(\d+)', args)
            _, command, kind, whence, start, length = mm.groups()
            if command == 'F_OFD_GETLK':
                kind = 'F_WRLCK'  # the trace shows the answer; a probe asks for a lock
            body.append(f'lk = (struct flock){{.l_type = {kind}, .l_whence = {whence}, '
                        f'.l_start = {start}, .l_len = {length}}};')
            body.append(f'(void)fcntl(fd[{fd}], {command}, &lk);')
        elif call == 'fcntl':
            body.append(f'(void)fcntl(fd[{fd}], {args.split(", ", 1)[1]});')
        elif call in ('pread64', 'read', 'getdents64'):
            count = re.search(r', (\d+)(?:, (\d+))?$', args)
            if call == 'pread64':
                body.append(f'(void)pread(fd[{fd}], buf, {count.group(1)}, {count.group(2)});')
            elif call == 'read':
                body.append(f'(void)read(fd[{fd}], buf, {count.group(1)});')
            else:
                body.append(f'(void)syscall(SYS_getdents64, fd[{fd}], buf, {count.group(1)});')
        elif call in ('pwrite64', 'write'):
            mm = re.match(r'(\d+), "(.*)", (\d+)(?:, (\d+))?$', args)
            name = f'bytes{len(data)}'
            data.append(f'static const unsigned char {name}[] = {{'
                        f'{",".join(str(b) for b in unescape(mm.group(2))) or "0"}}};')
            if call == 'write':
                body.append(f'(void)write(fd[{fd}], {name}, {mm.group(3)});')
            else:
                body.append(f'(void)pwrite(fd[{fd}], {name}, {mm.group(3)}, {mm.group(4)});')
        elif call == 'lseek':
            _, offset, whence = args.split(', ')
            body.append(f'(void)lseek(fd[{fd}], {offset}, {whence});')
        elif call == 'ftruncate':
            body.append(f'(void)ftruncate(fd[{fd}], {args.split(", ")[1]});')
        elif call == 'fdatasync':
            body.append(f'(void)fdatasync(fd[{fd}]);')
        elif call == 'close':
            body.append(f'(void)close(fd[{fd}]);')
        elif call == 'ioctl':
            body.append(f'(void)ioctl({fd}, TCGETS, &tio);')
        elif call == 'getcwd':
            body.append('(void)getcwd(buf, sizeof buf);')
        elif call == 'rt_sigaction':
            body.append('(void)signal(SIGXFSZ, SIG_IGN);')
        elif call in ('brk', 'mmap', 'munmap', 'mremap'):
            continue  # the allocator's, not a file's
        elif call == 'exit_group':
            break
        else:
            sys.exit(f'replay_calls.py: no replay for {call}')
    print('#define _GNU_SOURCE\n#include <fcntl.h>\n#include <signal.h>\n#include <sys/file.h>\n'
          '#include <sys/ioctl.h>\n#include <sys/stat.h>\n#include <sys/syscall.h>\n'
          '#include <sys/vfs.h>\n#include <termios.h>\n#include <unistd.h>\n'
          'static char buf[1 << 16];\nstatic int fd[1024];')
    print('\n'.join(data))
    print('int main(void) {\n  struct stat st;\n  struct statfs sfs;\n  struct flock lk;\n'
          '  struct termios tio;')
    print('\n'.join('  ' + statement for statement in body))
    print('  return 0;\n}')


main()
