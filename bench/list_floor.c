/* list_floor - the least a list form must do: read a directory's names into memory and,
 * with -s, sort them by name; with -d keep only the subdirectories (from the entry type, a
 * stat only where the file system gives none). Prints the count kept, then the wall and
 * CPU milliseconds of that work alone (no program start), then the process's peak resident
 * memory in KiB (VmHWM) with the names held: a pointer and a copy (strdup) of each.
 * Usage: list_floor [-s] [-d] DIRECTORY
 */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double ms(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int by_name(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

static int is_directory(int dir_fd, const struct dirent *e)
{
    if (e->d_type != DT_UNKNOWN)
        return e->d_type == DT_DIR;
    struct stat st;
    return fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

int main(int argc, char **argv)
{
    int sort = 0, dirs_only = 0, opt;
    while ((opt = getopt(argc, argv, "sd")) != -1) {
        if (opt == 's')
            sort = 1;
        else if (opt == 'd')
            dirs_only = 1;
        else
            return 2;
    }
    if (optind + 1 != argc) {
        fprintf(stderr, "usage: list_floor [-s] [-d] DIRECTORY\n");
        return 2;
    }
    double wall = ms(CLOCK_MONOTONIC), cpu = ms(CLOCK_PROCESS_CPUTIME_ID);
    DIR *dir = opendir(argv[optind]);
    if (!dir) {
        perror(argv[optind]);
        return 1;
    }
    size_t count = 0, room = 1024;
    char **names = malloc(room * sizeof *names);
    struct dirent *e;
    while (names && (e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        if (dirs_only && !is_directory(dirfd(dir), e))
            continue;
        if (count == room) {
            char **grown = realloc(names, (room *= 2) * sizeof *names);
            if (!grown)
                break;
            names = grown;
        }
        names[count++] = strdup(e->d_name);
    }
    closedir(dir);
    if (!names) {
        perror("list_floor");
        return 1;
    }
    if (sort)
        qsort(names, count, sizeof *names, by_name);
    double wall_ms = ms(CLOCK_MONOTONIC) - wall, cpu_ms = ms(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    long peak_kib = -1;
    char line[256];
    FILE *status = fopen("/proc/self/status", "r");
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld", &peak_kib) == 1)
            break;
    if (status)
        fclose(status);
    printf("%zu %.3f %.3f %ld\n", count, wall_ms, cpu_ms, peak_kib);
    return 0;
}
