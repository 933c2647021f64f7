# bash completion for gnmi and gnmi-target.
# Needs nothing from the bash-completion package; with it, this file is loaded on first use.

# _gnmi_run_options: the options of gnmi that choose the devices and settings of a run, taken
# before and after a command's name.
_gnmi_run_options() {
  echo "--config --inventory --targets --parallel --debug --tls-server-name --skip-verify
    --proxy-from-env"
}

# _gnmi_options PROGRAM COMMAND: the options PROGRAM takes before (COMMAND empty) or after COMMAND;
# a command takes the connection options as well.
_gnmi_options() {
  local connection="--help --address --username --password --password-file --tls --ca-file
    --cert-file --key-file --token-file --insecure-file-mode --compression --timeout
    $(_gnmi_run_options)"
  local prefix="--prefix --origin --target"
  local telemetry="--prometheus --nats --subject --nats-buffer --nats-streams --nats-replicas --nats-user
    --nats-password-file --nats-token-file --nats-creds-file --nats-tls --nats-ca-file --nats-cert-file --nats-key-file"
  case $1:$2 in
    gnmi:) echo "$connection --version --encoding" ;;
    gnmi:probe) echo "$connection --encoding --max-message-size" ;;
    gnmi:capabilities) echo "$connection --format --max-message-size" ;;
    gnmi:get) echo "$connection --encoding --path $prefix --type --format --max-message-size" ;;
    gnmi:subscribe) echo "$connection --encoding --path $prefix --mode --stream-mode --sample-interval
      --heartbeat-interval --poll-quiet-interval --suppress-redundant --updates-only --retry --format
      --max-message-size $telemetry" ;;
    gnmi:collect) echo "$connection --stream-mode --sample-interval --heartbeat-interval --listen
      --lease-bucket --lease-ttl $telemetry" ;;
    gnmi:set) echo "$connection $prefix --update --replace --delete --encoding --dry-run
      --no-validate --format --max-message-size" ;;
    gnmi:schema) echo "--help --depth --search --format" ;;
    gnmi:validate) echo "--help --path --config-only --complete --format" ;;
    gnmi-target:) echo "--help --version --address --username --password-file --token-file --insecure-file-mode
      --tls-cert --tls-key --client-ca --data --interfaces --prefixed --fault --counter-interval
      --encodings --read-only --max-paths --max-answer-bytes --write-timeout --max-streams
      --max-threads --devices --faulty --inventory-out" ;;
  esac
}

# _gnmi_commands PROGRAM: its commands.
_gnmi_commands() {
  case $1 in
    gnmi) echo "probe capabilities get subscribe set schema validate collect" ;;
  esac
}

# _gnmi_command_name WORD: the command WORD names, short names included; nothing for another word.
_gnmi_command_name() {
  case $1 in
    cap) echo capabilities ;;
    sub) echo subscribe ;;
    probe | capabilities | get | subscribe | set | schema | validate | collect) echo "$1" ;;
  esac
}

# _gnmi_argument PROGRAM COMMAND OPTION: what OPTION's value is: "flag" (none), "file",
# "text" (free), "path" (a path of the model, or PATH=VALUE), the list of the values it takes,
# or "list" and the values of which it takes several, separated by commas.
_gnmi_argument() {
  case $1:$3 in
    *:--help | *:--version | gnmi:--tls | gnmi:--insecure-file-mode | gnmi:--suppress-redundant | \
      gnmi:--debug | gnmi:--skip-verify | gnmi:--proxy-from-env | \
      gnmi:--updates-only | gnmi:--retry | gnmi:--dry-run | gnmi:--no-validate | gnmi:--config-only | gnmi:--complete | gnmi:--nats-tls | \
      gnmi-target:--prefixed | \
      gnmi-target:--insecure-file-mode | gnmi-target:--read-only)
      echo flag ;;
    gnmi:--config | gnmi:--inventory | gnmi:--password-file | gnmi:--ca-file | gnmi:--cert-file | gnmi:--key-file | \
      gnmi:--token-file | gnmi:--nats-password-file | gnmi:--nats-token-file | gnmi:--nats-creds-file | \
      gnmi:--nats-ca-file | gnmi:--nats-cert-file | gnmi:--nats-key-file | gnmi-target:--password-file | gnmi-target:--token-file | \
      gnmi-target:--tls-cert | gnmi-target:--tls-key | gnmi-target:--client-ca | gnmi-target:--data | \
      gnmi-target:--inventory-out)
      echo file ;;
    gnmi:--prefix | gnmi:--delete | gnmi:--update | gnmi:--replace | gnmi:--path) echo path ;;
    gnmi:--encoding)
      case $2 in
        set) echo "json json_ietf" ;;
        *) echo "proto json json_ietf bytes ascii" ;;
      esac ;;
    gnmi:--format)
      case $2 in
        get) echo "text json tree prototext" ;;
        subscribe) echo "text json prototext" ;;
        *) echo "text json" ;;
      esac ;;
    gnmi:--mode) echo "once poll stream" ;;
    gnmi:--stream-mode) echo "sample on-change target-defined" ;;
    gnmi:--type) echo "all config state operational" ;;
    gnmi:--compression) echo "gzip none" ;;
    gnmi-target:--fault) echo "silent error unknown-path json-ietf subscribe-error once-waits-for-half-close poll-without-sync set-results-invalid set-results-empty valueless-update empty-answer" ;;
    gnmi-target:--encodings) echo "list json json_ietf proto" ;;
    *) echo text ;;
  esac
}

# _gnmi_not_given VALUES GIVEN: the words of VALUES that the comma-separated GIVEN does not hold,
# so no value is offered twice.
_gnmi_not_given() {
  local value left=""
  for value in $1; do
    [[ ,$2 == *,$value,* ]] || left+="$value "
  done
  echo "$left"
}

# _gnmi_values PROGRAM COMMAND OPTION PREFIX: fills COMPREPLY with OPTION's values that start
# with PREFIX.
_gnmi_values() {
  local kind
  kind=$(_gnmi_argument "$1" "$2" "$3")
  case $kind in
    flag | text) ;;
    file) _gnmi_files "$4" ;;
    path) _gnmi_paths "$4" ;;
    list\ *)
      # The values already given stay; the one after the last comma is completed.
      local given=""
      [[ $4 == *,* ]] && given=${4%,*},
      mapfile -t COMPREPLY < <(compgen -P "$given" -W "$(_gnmi_not_given "${kind#list }" "$given")" \
        -- "${4##*,}") ;;
    *) mapfile -t COMPREPLY < <(compgen -W "$kind" -- "$4") ;;
  esac
}

# _gnmi_files WORD: fills COMPREPLY with the file names WORD may become.
_gnmi_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# _gnmi_paths WORD: fills COMPREPLY with the paths of the model WORD may become, as the program
# being completed offers them (so they follow its model); no space follows a word that goes on.
_gnmi_paths() {
  mapfile -t COMPREPLY < <("${COMP_WORDS[0]}" schema --complete="$1" 2>/dev/null)
  local word
  for word in "${COMPREPLY[@]}"; do
    [[ $word == */ || $word == *= ]] && compopt -o nospace 2>/dev/null
  done
}

_gnmi() {
  COMPREPLY=()
  local program=${COMP_WORDS[0]##*/}
  # bash splits "--option=value" at "="; join the pieces again.
  local -a words=()
  local i word
  for ((i = 0; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    # A path's keys ("[name=eth0]") and a set's PATH=VALUE hold "=" too.
    if ((${#words[@]} > 1)) && [[ ( ${words[-1]} == --* || ${words[-1]} == /* ) &&
      ( $word == = || ${words[-1]} == *= ) || ${words[-1]} =~ \[[^]]*$ ]]; then
      words[-1]+=$word
    else
      words+=("$word")
    fi
  done
  local cur=${words[-1]}

  # The command is the first word that is neither an option nor an option's value.
  local command="" commands
  commands=$(_gnmi_commands "$program")
  for ((i = 1; i < ${#words[@]} - 1; i++)); do
    word=${words[i]}
    if [[ $word == -* ]]; then
      [[ $word == *=* ]] && continue
      [[ $(_gnmi_argument "$program" "$command" "$word") == flag ]] || ((i++))
    elif [[ -z $command && -n $commands && -n $(_gnmi_command_name "$word") ]]; then
      command=$(_gnmi_command_name "$word")
    fi
  done

  if [[ $cur == --*=* ]]; then
    local option=${cur%%=*} value=${cur#*=}
    _gnmi_values "$program" "$command" "$option" "$value"
    # Without "=" among the word breaks the whole word is replaced.
    if [[ $COMP_WORDBREAKS != *=* ]]; then
      COMPREPLY=("${COMPREPLY[@]/#/$option=}")
    else
      _gnmi_unbreak "$value"
    fi
    return 0
  fi
  local previous=${words[-2]}
  if ((${#words[@]} > 2)) && [[ $previous == -* && $previous != *=* ]] &&
    [[ $(_gnmi_argument "$program" "$command" "$previous") != flag ]]; then
    _gnmi_values "$program" "$command" "$previous" "$cur"
    _gnmi_unbreak "$cur"
    return 0
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_gnmi_options "$program" "$command")" -- "$cur")
  elif [[ -z $command && -n $commands ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  elif [[ $program == gnmi && " get subscribe schema " == *" $command "* ]]; then
    _gnmi_paths "$cur"
    _gnmi_unbreak "$cur"
  elif [[ $program == gnmi && $command == validate ]]; then
    _gnmi_files "$cur"
  fi
  return 0
}

# _gnmi_unbreak WORD: bash replaces only the text after the last word break of WORD; the
# words in COMPREPLY, which begin with WORD, lose what comes before it.
_gnmi_unbreak() {
  if [[ $COMP_WORDBREAKS == *=* && $1 == *=* ]]; then
    local lead=${1%=*}=
    COMPREPLY=("${COMPREPLY[@]#"$lead"}")
  fi
}

complete -F _gnmi gnmi gnmi-target
