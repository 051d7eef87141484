#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Nothing of POSIX or Linux in the engine's core or the app: the system's own calls for files,
# processes, threads' pipes and modules live in the platform's folders (engine/posix, engine/web,
# engine/sdl), behind the seams of docs/DESIGN.md, so that a second platform implements them once.
# Lists every line elsewhere that uses one, and fails when there is any. $1: the tree to check.
root=${1:?the source tree}
cd "$root" || exit 2
# Calls in the global namespace's form (the headers above catch the rest).
calls='(^|[^[:alnum:]_>])::(open|openat|close|read|write|pread|pwrite|fstat|lstat|fsync|fdatasync|unlink|fcntl|pipe|poll|select|mkdtemp|mkstemp|dlopen|dlsym|dladdr|dlerror|sysconf|getpid|isatty|mmap|munmap|mallopt)[[:space:]]*\('
headers='#[[:space:]]*include[[:space:]]*<(unistd|fcntl|poll|dlfcn|malloc|pthread|dirent|termios)\.h>|#[[:space:]]*include[[:space:]]*<sys/'
names='/proc/|STDIN_FILENO|STDOUT_FILENO|STDERR_FILENO|O_RDONLY|O_WRONLY|O_NONBLOCK|O_DIRECTORY|O_NOFOLLOW|S_ISREG|S_ISDIR'
found=$(find engine app -path engine/posix -prune -o -path engine/web -prune -o -path engine/sdl -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -print | sort |
        xargs grep -nE "$headers|$names|$calls" /dev/null |
        grep -vE ':[0-9]+:[[:space:]]*//')
if [ -n "$found" ]; then
    echo "POSIX or Linux outside the platform's folders:"
    echo "$found"
    exit 1
fi
echo "no POSIX or Linux outside the platform's folders"
