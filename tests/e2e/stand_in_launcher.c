/* Stand-in for the handheld's launcher in end-to-end tests: records the working directory it
 * starts in and its argument 0 into the file named by KLAVIX_LAUNCHER_LOG, then ends. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    (void)argc;
    const char* path = getenv("KLAVIX_LAUNCHER_LOG");
    if (!path)
        return 3;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 4;
    FILE* f = fopen(path, "w");
    if (!f)
        return 5;
    fprintf(f, "%s\n%s\n", cwd, argv[0]);
    fclose(f);
    return 0;
}
