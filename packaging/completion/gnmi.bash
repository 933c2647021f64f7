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
  case $1:$2 in
    gnmi:) echo "$connection --version --encoding" ;;
    gnmi:probe) echo "$connection --encoding" ;;
    gnmi:capabilities) echo "$connection --format --max-message-size" ;;
    gnmi:get) echo "$connection --encoding --path $prefix --type --format --max-message-size" ;;
    gnmi:subscribe) echo "$connection --encoding --path $prefix --mode --stream-mode --sample-interval
      --heartbeat-interval --poll-quiet-interval --suppress-redundant --updates-only --retry --format
      --max-message-size" ;;
    gnmi:set) echo "$connection $prefix --update --replace --delete --encoding --dry-run
      --no-validate --format --max-message-size" ;;
    gnmi-target:) echo "--help --address --username --password-file --token-file --insecure-file-mode
      --tls-cert --tls-key --client-ca --data --interfaces --prefixed --fault --counter-interval
      --encodings --read-only --max-paths --max-answer-bytes --write-timeout --max-streams
      --max-threads" ;;
  esac
}

# _gnmi_commands PROGRAM: its commands.
_gnmi_commands() {
  case $1 in
    gnmi) echo "probe capabilities get subscribe set" ;;
  esac
}

# _gnmi_command_name WORD: the command WORD names, short names included; nothing for another word.
_gnmi_command_name() {
  case $1 in
    cap) echo capabilities ;;
    sub) echo subscribe ;;
    probe | capabilities | get | subscribe | set) echo "$1" ;;
  esac
}

# _gnmi_argument PROGRAM COMMAND OPTION: what OPTION's value is: "flag" (none), "file",
# "text" (free), the list of the values it takes, or "list" and the values of which it takes
# several, separated by commas.
_gnmi_argument() {
  case $1:$3 in
    *:--help | gnmi:--version | gnmi:--tls | gnmi:--insecure-file-mode | gnmi:--suppress-redundant | \
      gnmi:--debug | gnmi:--skip-verify | gnmi:--proxy-from-env | \
      gnmi:--updates-only | gnmi:--retry | gnmi:--dry-run | gnmi:--no-validate | gnmi-target:--prefixed | \
      gnmi-target:--insecure-file-mode | gnmi-target:--read-only)
      echo flag ;;
    gnmi:--config | gnmi:--inventory | gnmi:--password-file | gnmi:--ca-file | gnmi:--cert-file | gnmi:--key-file | \
      gnmi:--token-file | gnmi-target:--password-file | gnmi-target:--token-file | \
      gnmi-target:--tls-cert | gnmi-target:--tls-key | gnmi-target:--client-ca | gnmi-target:--data)
      echo file ;;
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
    gnmi-target:--fault) echo "silent error unknown-path json-ietf subscribe-error" ;;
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
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$4") ;;
    list\ *)
      # The values already given stay; the one after the last comma is completed.
      local given=""
      [[ $4 == *,* ]] && given=${4%,*},
      mapfile -t COMPREPLY < <(compgen -P "$given" -W "$(_gnmi_not_given "${kind#list }" "$given")" \
        -- "${4##*,}") ;;
    *) mapfile -t COMPREPLY < <(compgen -W "$kind" -- "$4") ;;
  esac
}

_gnmi() {
  COMPREPLY=()
  local program=${COMP_WORDS[0]##*/}
  # bash splits "--option=value" at "="; join the pieces again.
  local -a words=()
  local i word
  for ((i = 0; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((${#words[@]} > 1)) && [[ ${words[-1]} == --* && ( $word == = || ${words[-1]} == *= ) ]]; then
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
    fi
    return 0
  fi
  local previous=${words[-2]}
  if ((${#words[@]} > 2)) && [[ $previous == -* && $previous != *=* ]] &&
    [[ $(_gnmi_argument "$program" "$command" "$previous") != flag ]]; then
    _gnmi_values "$program" "$command" "$previous" "$cur"
    return 0
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_gnmi_options "$program" "$command")" -- "$cur")
  elif [[ -z $command && -n $commands ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  fi
  return 0
}

complete -F _gnmi gnmi gnmi-target
