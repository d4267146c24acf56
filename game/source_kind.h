// Who makes the frame's snapshot, as the readers of the snapshot tell the sources apart.
#pragma once

enum SourceKind { SOURCE_LIVE, SOURCE_DEMO, SOURCE_REPLAY, SOURCE_NET };
