# Shared helpers of the end-to-end tests: the X session's (x_session.sh) and the program's facts
# (program.sh). Each test sources this file, owns its display and cleans up by PID.
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program.sh"
