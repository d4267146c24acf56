/* A plugin for user-mode QEMU (qemu-arm -plugin) that counts the guest's main-thread instructions
 * between presents: every time the main thread reaches the frame boundary, the instructions it
 * ran since the previous one are written out as a line "<present> <instructions> <own>", where
 * <own> are those in the program's own code (not its libraries); presents count from 1, and the
 * first line is start-up up to the first present. Lines are written as they come, since the game
 * ends by replacing itself with the launcher and no exit handler runs then.
 *
 *   frame=<hex>  the boundary: where the program's first instruction of a present lies, as an
 *                offset from the start of its code (its lowest executable segment), so that it
 *                holds wherever QEMU loads the program; benchmark/arm_insns.sh finds it
 *   out=<path>   file for the lines
 *
 * Only the main thread (QEMU's first virtual CPU) is counted: the sound library mixes on a
 * thread of its own, whose share depends on timing. Debian's QEMU ships no plugin header, so the
 * few API functions used are declared here, as the plugin API documents them (version 1). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define PLUGIN_EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t; /* only passed on */
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn* insn);
uint64_t qemu_plugin_start_code(void);
uint64_t qemu_plugin_end_code(void);

PLUGIN_EXPORT int qemu_plugin_version = 1;

static uint64_t boundary_offset;
static uint64_t boundary; /* the guest address, known once the program is loaded */
static uint64_t code_start, code_end;
static int boundary_known;
static int out_fd = -1;
static uint64_t instructions; /* the main thread's, since the last boundary */
static uint64_t own;          /* of those, in the program's own code */
static uint64_t presents;

/* A block starts: its instructions count for the main thread (in a block holding the boundary,
 * those before it). */
static void block_runs(unsigned int vcpu, void* n)
{
    if (vcpu == 0)
        instructions += (uintptr_t)n;
}

static void own_block_runs(unsigned int vcpu, void* n)
{
    if (vcpu == 0) {
        instructions += (uintptr_t)n;
        own += (uintptr_t)n;
    }
}

/* The boundary instruction runs: the present before it ends, and the block's instructions from
 * here on are the next one's. Correct whichever of the two callbacks QEMU runs first, since a
 * block starting at the boundary adds nothing at its start. */
static void present_begins(unsigned int vcpu, void* from_here)
{
    if (vcpu != 0)
        return;
    char line[64];
    int n = snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 " %" PRIu64 "\n", ++presents, instructions, own);
    if (write(out_fd, line, (size_t)n) != n)
        _exit(125);
    instructions = (uintptr_t)from_here;
    own = 0; /* the linkage stub the boundary starts is left out of the next present's own */
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    (void)id;
    if (!boundary_known) {
        code_start = qemu_plugin_start_code();
        code_end = qemu_plugin_end_code();
        boundary = code_start + boundary_offset;
        boundary_known = 1;
    }
    const size_t n = qemu_plugin_tb_n_insns(tb);
    size_t before = n;
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        if (qemu_plugin_insn_vaddr(insn) == boundary) {
            before = i;
            qemu_plugin_register_vcpu_insn_exec_cb(insn, present_begins, QEMU_PLUGIN_CB_NO_REGS,
                                                   (void*)(uintptr_t)(n - i));
            break;
        }
    }
    const uint64_t at = qemu_plugin_tb_vaddr(tb);
    const int in_program = at >= code_start && at < code_end;
    qemu_plugin_register_vcpu_tb_exec_cb(tb, in_program ? own_block_runs : block_runs,
                                         QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)before);
}

PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    (void)info;
    const char* out = NULL;
    int have_frame = 0;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "frame=", 6) == 0) {
            char* end;
            boundary_offset = strtoull(argv[i] + 6, &end, 16);
            have_frame = *end == '\0' && end != argv[i] + 6;
        } else if (strncmp(argv[i], "out=", 4) == 0) {
            out = argv[i] + 4;
        }
    }
    if (!have_frame || !out) {
        fprintf(stderr, "qemu_insns: needs frame=<hex offset into the code> and out=<file>\n");
        return -1;
    }
    out_fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) {
        fprintf(stderr, "qemu_insns: cannot write %s\n", out);
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    return 0;
}
